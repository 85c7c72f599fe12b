// What a click into the perspective view works while walking, recording or playing back: the
// parts that carry behaviour (a key-frame action, propagation routes or linked files).
#include "walk/partclicks.h"

#include "common/mainstate.h"
#include "common/runprogram.h"
#include "settings/enginetext.h"
#include "walk/walkform.h"
#include "walk/walkhost.h"
#include "walk/walkstate.h"

#include "vendra.h"

namespace {

// Deeper trees than this are taken for a broken parent chain.
constexpr int kMaxTreeDepth = 100000;

enum class PartWork { None, Start, Stop, OpenFiles };
struct PartTarget {
    int32_t part = -1;
    PartWork work = PartWork::None;
};

int32_t linkedFileAttribute(int32_t model) {
    const int32_t attribute = Qvi_GetAttributeIndex(model);
    if (attribute < 0 || Qvi_GetObjectNum(attribute) <= 0)
        return -1;
    return attribute;
}

// What a click on the picked part works: the first part on its way up to the current layer
// that has routes, an action or linked files. The current layer itself is never worked.
PartTarget actionTarget(int32_t picked) {
    int32_t p = picked;
    for (int depth = 0; p >= 0 && p != CurrentLayerPart && depth < kMaxTreeDepth; ++depth) {
        const int32_t model = Qvi_GetPartsModelIndex(p);
        const bool routed = Qvi_GetActionRouteNum(p) > 0;
        if (model < 0) {
            if (routed)
                return {p, PartWork::Start};
        } else {
            const int32_t status = Qvi_GetActionStatus(p);
            if (status == 0 || status == 2)
                return {p, PartWork::Start};
            if (status == 1 || status == 3)
                return {p, PartWork::Stop};
            if (routed)
                return {p, PartWork::Start};
            if (linkedFileAttribute(model) >= 0)
                return {p, PartWork::OpenFiles};
        }
        const int32_t parent = Qvi_GetParentPartsIndex(p);
        if (parent == p)
            break;
        p = parent;
    }
    return {};
}

// The linked files of the part's model in entry order; an entry ends at its first NUL.
void openLinkedFiles(int32_t part) {
    const int32_t attribute = linkedFileAttribute(Qvi_GetPartsModelIndex(part));
    if (attribute < 0)
        return;
    const int32_t n = Qvi_GetObjectNum(attribute);
    for (int32_t i = 0; i < n; ++i) {
        EngineString entry;
        if (Qvi_GetObject(attribute, i, entry.ref()) != 0)
            continue;
        std::string bytes = entry.bytes();
        if (const auto nul = bytes.find('\0'); nul != std::string::npos)
            bytes.resize(nul);
        const QString path = fromEngineText(bytes).trimmed();
        if (!path.isEmpty())
            Qvb_OpenLinkedFile(path);
    }
}

} // namespace

void workActionPart(int32_t picked) {
    const PartTarget target = actionTarget(picked);
    switch (target.work) {
    case PartWork::None:
        return;
    case PartWork::Stop:
        Qvi_StopAction(target.part);
        return;
    case PartWork::OpenFiles:
        openLinkedFiles(target.part);
        return;
    case PartWork::Start:
        Qvi_QueAction(target.part);
        ++ActionInProgress;
        if (InteractionMode == UiMode::Recording && walkHost() && walkHost()->walkForm())
            walkHost()->walkForm()->ActionParts.push_back(target.part);
        recordActionClicked = -1;
        return;
    }
}

bool isActionPart(int32_t picked) {
    return actionTarget(picked).work != PartWork::None;
}
