/*
 * Reads the material list from the text or binary render file and looks materials up by number.
 * Both readers empty the list first and pass each entry through the same template, so the two
 * forms cannot drift apart. Lookups that miss the list end at one shared default material.
 */
#include "materials.h"

#include "common/defaultmaterial.h"

namespace zbuf {

namespace {

ZVector vectorOf(const float v[3]) {
    return {v[0], v[1], v[2]};
}

ZMaterial makeDefault() {
    using D = qvrender::DefaultMaterial;
    ZMaterial m;
    m.kind = 0;
    m.diffuse = vectorOf(D::diffuse);
    m.ambient = vectorOf(D::ambient);
    m.specular = vectorOf(D::specular);
    m.emission = vectorOf(D::emission);
    m.highlight = D::highlight;
    m.opacity = D::opacity;
    m.refractiveIndex = D::refractiveIndex;
    m.reflectance = D::reflectance;
    return m;
}

// One entry of the material list, appended to it; the text and binary forms differ only in their
// kind word.
template <class Stream> bool readMaterial(Stream& in, ZMaterialList& list) {
    std::string word;
    ZMaterial m;
    if (!readKindWord(in, word))
        return false;
    // kind keeps the -1 of an unknown word, while the material is stored as 0. Such an entry is
    // read like a normal one, with no further values after the emission.
    const int32_t kind = materialKind(word);
    m.kind = kind < 0 ? 0 : kind;
    bool ok = readVector(in, m.diffuse) && readVector(in, m.ambient) &&
              readVector(in, m.specular) && in.readInt(m.highlight) && readVector(in, m.emission);
    if (ok && kind == 1)
        ok = in.readFloat(m.reflectance);
    else if (ok && kind == 2)
        ok = in.readFloat(m.opacity) && in.readFloat(m.refractiveIndex);
    if (!ok)
        return false;
    list.append(m);
    return true;
}

} // namespace

const ZMaterial& defaultMaterial() {
    // Built on first use and never destroyed before the program ends, so references to it stay
    // valid.
    static const ZMaterial m = makeDefault();
    return m;
}

int32_t materialKind(std::string_view word) {
    if (word.find("NORMAL") != std::string_view::npos)
        return 0;
    if (word.find("MIRROR") != std::string_view::npos)
        return 1;
    if (word.find("TRANS") != std::string_view::npos)
        return 2;
    return -1;
}

const ZMaterial& ZMaterialList::material(int32_t m) const {
    // The test for m >= 1 comes first, since a negative number cast to size_t would become huge.
    // With 3 entries, number 3 gives the last one; 0, 4 and -1 give the default.
    if (m >= 1 && std::size_t(m) <= materials_.size())
        return materials_[std::size_t(m) - 1];
    return defaultMaterial();
}

int ZMaterialList::readMaterialsText(TextStream& in) {
    clear();
    return readCountedList(in, textTag(RenderTag::Material),
                           [this](TextStream& s) { return readMaterial(s, *this); });
}

int ZMaterialList::readMaterialsBinary(BinaryReader& in) {
    clear();
    return readCountedList(in, [this](BinaryReader& s) { return readMaterial(s, *this); });
}

} // namespace zbuf
