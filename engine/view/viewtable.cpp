#include "viewtable.h"

#include "model/engine.h"
#include "model/table.h"
#include "text/cp932.h"

#include <string>

namespace {

constexpr uint16_t kInitialLeadSlots = 2;

void deleteViews(Qvc_View** views, uint16_t count) {
    if (!views)
        return;
    for (uint16_t i = 0; i < count; ++i)
        delete views[i];
    delete[] views;
}

Qvc_View** newViewSlots(uint16_t count) {
    auto slots = qvtable::newArray<Qvc_View*>(count ? count : 1);
    if (!slots)
        return nullptr;
    for (uint16_t i = 0; i < count; ++i)
        slots[i] = nullptr;
    return slots.release();
}

} // namespace

Qvc_ViewIndex& viewIndex() {
    static Qvc_ViewIndex table;
    return table;
}

int32_t Qvc_ViewIndex::initialize(uint16_t viewpointCapacity, uint16_t currentViewCount) {
    freeAll();
    viewpoints_ = newViewSlots(viewpointCapacity);
    currentViews_ = newViewSlots(currentViewCount);
    auto leads = qvtable::newArray<Lead>(kInitialLeadSlots);
    if (!viewpoints_ || !currentViews_ || !leads) {
        freeAll();
        return setEngineError(kErrMemory);
    }
    viewpointCount_ = viewpointCapacity;
    currentCount_ = currentViewCount;
    leads_ = leads.release();
    leadCount_ = kInitialLeadSlots;
    static const std::string name = qvtext::sj("現在の視点");
    for (uint16_t i = 0; i < currentCount_; ++i) {
        Qvc_View* view = qvtable::newRecord<Qvc_View>();
        if (!view) {
            freeAll();
            return setEngineError(kErrMemory);
        }
        view->setName(name.c_str());
        view->index = i;
        currentViews_[i] = view;
    }
    return 0;
}

void Qvc_ViewIndex::freeAll() {
    deleteViews(viewpoints_, viewpointCount_);
    deleteViews(currentViews_, currentCount_);
    viewpoints_ = nullptr;
    currentViews_ = nullptr;
    viewpointCount_ = 0;
    currentCount_ = 0;
    if (leads_) {
        for (uint16_t slot = 0; slot < leadCount_; ++slot) {
            Lead& lead = leads_[slot];
            deleteViews(lead.points, lead.pointCount);
            delete[] lead.actionParts;
            delete[] lead.actionArmed;
            delete[] lead.actionTimes;
        }
        delete[] leads_;
    }
    leads_ = nullptr;
    leadCount_ = 0;
}

Qvc_View* Qvc_ViewIndex::viewpoint(int32_t n) const {
    return n >= 0 && n < viewpointCount_ ? viewpoints_[n] : nullptr;
}

Qvc_View* Qvc_ViewIndex::currentView(int32_t n) const {
    return n >= 0 && n < currentCount_ ? currentViews_[n] : nullptr;
}

const Lead* Qvc_ViewIndex::lead(int32_t slot) const {
    return slot >= 0 && slot < leadCount_ ? &leads_[slot] : nullptr;
}
