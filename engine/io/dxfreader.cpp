// The DXF reader: the 3D faces, closed 3D polylines, polygon meshes and polyface meshes of a text
// DXF file's ENTITIES section become polygon shapes of a new child part, one shape per run of
// entities of the same kind and layer. Everything else in the drawing is passed over.
#include "io/dxfreader.h"
#include "base/cnumber.h"

#include "base/units.h"
#include "geometry/polygon.h"
#include "geometry/triangulator.h"
#include "model/engine.h"
#include "model/model.h"
#include "model/parts.h"
#include "model/partstable.h"
#include "model/shape.h"
#include "paths/paths.h"

#include "vendra.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reading and building are two separate passes. PairReader turns lines into code and value pairs,
// and EntityReader walks them into a list of records, each holding its kind, layer number and
// geometry, or a placeholder for what was passed over. Only when the whole section has been read
// does readDxfFile create the child part, so a damaged file leaves no part behind. ShapeBuilder
// then takes the records in file order and merges neighbours into polygons, and its close() has to
// follow the last add(). The entity methods share one reader position: each starts on a code 0
// pair and ends on the next one.
constexpr int32_t kErrDxfRead = -2400;
// The file was read to the end of its section, but no entity matched the options; kept apart from
// -2400 so that a caller can tell an empty choice from a damaged file.
constexpr int32_t kErrDxfNothing = -2401;
// A shape is finished once it holds more than this many triangles, so that no polygon nears
// its 16-bit limits.
constexpr uint32_t kTrianglesPerShape = 1000;

// ---- Pairs ---------------------------------------------------------------------------------

class PairReader {
public:
    explicit PairReader(FILE* file) : file_(file) {}

    // The next pair; false at the end of the file. A code line without value line gives the code
    // 999 with "NG_DATA".
    bool next() {
        // A pair is two lines, the number first and its value second. atoi skips leading blanks,
        // so the padded "  0" that DXF writers produce gives code 0.
        std::string codeLine;
        if (!readLine(codeLine))
            return false;
        code = std::atoi(codeLine.c_str());
        std::string valueLine;
        if (!readLine(valueLine)) {
            // The made-up code 999 is the DXF comment code, which no reader method acts on, so a
            // cut-off last pair is ignored and the following call reports the end of the file.
            code = 999;
            word = "NG_DATA";
            raw = word;
            real = 0.0;
            integer = 0;
            return true;
        }
        raw = valueLine;
        // The typed values are cleared for every pair, so a number from the previous pair can't be
        // taken for this one's.
        word.clear();
        real = 0.0;
        integer = 0;
        // The code alone decides how the value is parsed. Outside these ranges word, real and
        // integer stay empty or zero and only raw holds the text.
        if (code >= 0 && code <= 9) {
            const std::size_t start = valueLine.find_first_not_of(" \t");
            if (start != std::string::npos)
                word = valueLine.substr(start, valueLine.find_first_of(" \t", start) - start);
        } else if ((code >= 10 && code <= 59) || (code >= 210 && code <= 239)) {
            real = qvnum::parseReal(valueLine.c_str());
        } else if (code >= 60 && code <= 79) {
            integer = std::atoi(valueLine.c_str());
        }
        return true;
    }

    // Compares word, which is filled for codes 0 to 9 only, so this test is of use just for those
    // codes.
    bool is(int32_t c, const char* name) const { return code == c && word == name; }

    int32_t code = 0;
    std::string word; // codes 0 to 9
    double real = 0.0;
    int32_t integer = 0;
    std::string raw;

private:
    // The ending of the first line (LF, CR LF or CR) is the ending of every line.
    bool readLine(std::string& line) {
        line.clear();
        int c = std::fgetc(file_);
        if (c == EOF)
            return false;
        for (; c != EOF; c = std::fgetc(file_)) {
            // In a CR file a line feed doesn't end a line. In the other cases it does, and the
            // first one met while the ending is unknown settles it as LF.
            if (c == '\n' && ending_ != kCr) {
                if (ending_ == kUnknown)
                    ending_ = kLf;
                // With the ending known to be CR LF, the CR has already been stored as an ordinary
                // character and is taken off here.
                if (ending_ == kCrLf && !line.empty() && line.back() == '\r')
                    line.pop_back();
                return true;
            }
            if (c == '\r' && ending_ == kUnknown) {
                // A CR in the first line may be a whole ending or half of one, so one character is
                // read ahead to decide.
                const int following = std::fgetc(file_);
                if (following == '\n') {
                    ending_ = kCrLf;
                    return true;
                }
                ending_ = kCr;
                // The character read ahead already belongs to the next line and has to go back, or
                // that line would lose its first character.
                if (following != EOF)
                    std::ungetc(following, file_);
                return true;
            }
            if (c == '\r' && ending_ == kCr)
                return true;
            line.push_back(char(c));
        }
        // The last line may stop at the end of the file without its full ending; it still counts
        // as a line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    // Set once, by the first line that ends, and never changed afterwards.
    enum Ending { kUnknown, kLf, kCrLf, kCr };
    FILE* file_;
    Ending ending_ = kUnknown;
};

// ---- Entity records ------------------------------------------------------------------------

enum RecordKind : uint16_t {
    kKindFace = 0,
    kKindPolyline = 1,
    kKindGrid = 2,
    kKindPolyface = 3,
    // Marks an entity that was passed over. Its record has no geometry, so code using shape must
    // test the kind first.
    kKindPlaceholder = 0xFFFF,
};

// One entity of the drawing. The record owns its triangulator, so it can be moved but not copied.
struct EntityRecord {
    uint16_t kind = kKindPlaceholder;
    // Index into EntityReader::layers, or -1 while no code 8 has named a layer.
    int32_t layer = -1;
    std::unique_ptr<Qvc_Triangulator> shape; // null for a placeholder
};

class EntityReader {
public:
    EntityReader(FILE* file, int32_t options, float factor)
        : pairs_(file), options_(options), factor_(factor) {}

    // 0 when the ENTITIES section was read to its ENDSEC, else -2400.
    int32_t read() {
        // The second search isn't tied to the section just found: it runs on through other
        // sections until a code 2 pair says ENTITIES.
        if (!skipTo(0, "SECTION") || !skipTo(2, "ENTITIES"))
            return kErrDxfRead;
        if (!pairs_.next())
            return kErrDxfRead;
        for (;;) {
            // Pairs of other codes here belong to no entity and are skipped until an entity name
            // or ENDSEC comes.
            if (pairs_.code != 0) {
                if (!pairs_.next())
                    return kErrDxfRead;
                continue;
            }
            if (pairs_.word == "ENDSEC")
                return 0;
            int32_t result = 0;
            if (pairs_.word == "3DFACE" && (options_ & kOptionFace))
                result = readFace();
            else if (pairs_.word == "POLYLINE")
                result = readPolyline();
            else
                result = passOver();
            // A failing entity ends the whole read. After success the reader already stands on the
            // next code 0 pair, so the loop must not advance here.
            if (result < 0)
                return result;
        }
    }

    std::vector<EntityRecord> records;
    std::vector<std::string> layers;
    int32_t entitiesRead = 0;

private:
    bool skipTo(int32_t code, const char* name) {
        while (pairs_.next())
            if (pairs_.is(code, name))
                return true;
        return false;
    }

    // Layers are numbered in order of first appearance and a known name gives its old number, so
    // equal names can be compared as integers.
    int32_t layerIndex(const std::string& name) {
        for (std::size_t k = 0; k < layers.size(); ++k)
            if (layers[k] == name)
                return int32_t(k);
        layers.push_back(name);
        return int32_t(layers.size()) - 1;
    }

    EntityRecord* newRecord(uint16_t kind) {
        EntityRecord record;
        record.kind = kind;
        if (kind != kKindPlaceholder) {
            record.shape = std::make_unique<Qvc_Triangulator>();
            record.shape->init();
        }
        // Growing the vector may move the records, so the returned pointer holds only until the
        // next newRecord call; the callers finish one entity before starting another.
        records.push_back(std::move(record));
        return &records.back();
    }

    // Scales from the file's unit to the engine's as the value is read, so all stored geometry is
    // already in engine units.
    float coordinate() const { return float(pairs_.real) * factor_; }

    // An entity not read: its pairs up to the next code 0 leave a placeholder behind.
    int32_t passOver() {
        newRecord(kKindPlaceholder);
        // The current pair is the entity's own code 0, so one step must be taken before the test;
        // a plain while loop would stop at once and never advance.
        do {
            if (!pairs_.next())
                return kErrDxfRead;
        } while (pairs_.code != 0);
        return 0;
    }

    // Each corner is built from its own codes (1k, 2k, 3k for corner k), whatever order the
    // writer put them in; the corners enter in their numbered order once the face has ended.
    // A corner that none of its codes named is left out; a coordinate not given is 0.
    int32_t readFace() {
        EntityRecord* record = newRecord(kKindFace);
        ++entitiesRead;
        float corner[4][3] = {};
        bool given[4] = {};
        int32_t flags = 0;
        for (;;) {
            if (!pairs_.next())
                return kErrDxfRead;
            const int32_t code = pairs_.code;
            if (code == 0)
                break;
            if (code == 8) {
                record->layer = layerIndex(pairs_.word);
            } else if ((code >= 10 && code <= 13) || (code >= 20 && code <= 23) ||
                       (code >= 30 && code <= 33)) {
                // The last digit is the corner and the tens digit the axis: code 21 gives
                // corner[1][1], the y of the second corner, and code 32 gives corner[2][2].
                corner[code % 10][code / 10 - 1] = coordinate();
                given[code % 10] = true;
            } else if (code == 70) {
                flags = pairs_.integer;
            }
        }
        for (int32_t k = 0; k < 4; ++k)
            if (given[k] && record->shape->addVertex(corner[k][0], corner[k][1], corner[k][2]) < 0)
                return memoryFailure();
        static constexpr int32_t kHiddenBits[4] = {1, 2, 4, 8};
        for (int32_t k = 0; k < 4; ++k) {
            // Corner numbers start at 1 so that the sign can carry the hidden edge. Flags 5 has
            // bits 1 and 4 set and gives -1, 2, -3, 4.
            const int32_t value = (flags & kHiddenBits[k]) ? -(k + 1) : k + 1;
            if (!record->shape->addFaceCorner(k, value))
                return memoryFailure();
        }
        return 0;
    }

    // Compares whole flag values, not single bits. 9 is closed (1) plus 3D polyline (8); an open
    // 3D polyline has 8 and becomes a placeholder.
    static uint16_t polylineKind(int32_t flags) {
        if (flags == 9)
            return kKindPolyline;
        if (flags == 16 || flags == 17 || flags == 32 || flags == 33)
            return kKindGrid;
        if (flags == 64)
            return kKindPolyface;
        return kKindPlaceholder;
    }

    // False also for a placeholder, so polylines with unsupported flags and those the caller
    // didn't ask for take the same way past.
    bool chosen(uint16_t kind) const {
        if (kind == kKindPolyline)
            return (options_ & kOptionPolygon) != 0;
        if (kind == kKindGrid || kind == kKindPolyface)
            return (options_ & kOptionMesh) != 0;
        return false;
    }

    int32_t readPolyline() {
        // The header's pairs come before the first VERTEX: flags, layer and mesh size.
        int32_t flags = 0, rows = 0, columns = 0, layer = -1;
        for (;;) {
            if (!pairs_.next())
                return kErrDxfRead;
            if (pairs_.code == 0)
                break;
            if (pairs_.code == 70)
                flags = pairs_.integer;
            else if (pairs_.code == 71)
                rows = pairs_.integer;
            else if (pairs_.code == 72)
                columns = pairs_.integer;
            else if (pairs_.code == 8)
                layer = layerIndex(pairs_.word);
        }
        const uint16_t kind = polylineKind(flags);
        if (!chosen(kind))
            return passOverPolyline();

        EntityRecord* record = newRecord(kind);
        ++entitiesRead;
        record->layer = layer;
        Qvc_Triangulator& shape = *record->shape;
        if (kind == kKindGrid) {
            shape.setMode(Qvc_Triangulator::kModeGrid);
            shape.setGridRows(int16_t(rows));
            shape.setGridColumns(int16_t(columns));
            // Flags 16 closes neither direction, 17 the rows only, 32 the columns only and 33
            // both.
            shape.rowsClosed = (flags & 1) ? 1 : 0;
            shape.columnsClosed = (flags & 32) ? 1 : 0;
        }
        // The vertex flags that mark a position for each kind: 32 for a 3D polyline, 64 for a
        // grid, and 192 (64 + 128) for a polyface mesh, where 128 alone marks a face.
        const int32_t wantedFlags = kind == kKindPolyline ? 32 : (kind == kKindGrid ? 64 : 192);
        bool anyVertex = false;
        // The reader stands on the code 0 pair that ended the header. Each vertex loop below also
        // stops on a code 0 pair, which is tested here next.
        while (!pairs_.is(0, "SEQEND")) {
            if (!pairs_.is(0, "VERTEX")) {
                // Pairs between vertices that belong to no vertex.
                if (!pairs_.next())
                    return kErrDxfRead;
                if (pairs_.code == 8)
                    record->layer = layerIndex(pairs_.word);
                continue;
            }
            anyVertex = true;
            float x = 0.0f, y = 0.0f, z = 0.0f;
            int32_t vertexFlags = 0;
            int32_t face[4] = {0, 0, 0, 0};
            for (;;) {
                if (!pairs_.next())
                    return kErrDxfRead;
                const int32_t code = pairs_.code;
                if (code == 0)
                    break;
                if (code == 10)
                    x = coordinate();
                else if (code == 20)
                    y = coordinate();
                else if (code == 30)
                    z = coordinate();
                else if (code == 70)
                    vertexFlags = pairs_.integer;
                else if (code >= 71 && code <= 74)
                    face[code - 71] = pairs_.integer;
                else if (code == 8)
                    record->layer = layerIndex(pairs_.word);
            }
            // The match is exact, so a vertex with other flags is read through but adds no point.
            if (vertexFlags == wantedFlags) {
                if (shape.addVertex(x, y, z) < 0)
                    return memoryFailure();
            } else if (kind == kKindPolyface && vertexFlags == 128) {
                // All four entries are handed over each time; those the file left out are 0, as in
                // a triangle 1, 2, 3, 0.
                for (int32_t k = 0; k < 4; ++k)
                    if (!shape.addFaceCorner(k, face[k]))
                        return memoryFailure();
            }
        }
        // A chosen polyline without a single VERTEX fails the whole file, whereas a vertex with
        // unsuitable flags still counts as one.
        if (!anyVertex)
            return kErrDxfRead;
        return skipSeqend();
    }

    // The SEQEND entity's own pairs, up to the next entity.
    int32_t skipSeqend() {
        do {
            if (!pairs_.next())
                return kErrDxfRead;
        } while (pairs_.code != 0);
        return 0;
    }

    int32_t passOverPolyline() {
        newRecord(kKindPlaceholder);
        while (!pairs_.is(0, "SEQEND")) {
            if (pairs_.is(0, "ENDSEC"))
                return kErrDxfRead; // a polyline never ended
            if (!pairs_.next())
                return kErrDxfRead;
        }
        return skipSeqend();
    }

    // Reports the memory error to the engine but returns -2400, so read() passes on a single
    // failure code whatever the cause.
    int32_t memoryFailure() {
        setEngineError(kErrMemory);
        return kErrDxfRead;
    }

    PairReader pairs_;
    int32_t options_;
    float factor_;
};

// ---- Building the part ---------------------------------------------------------------------

// A new child of the parent with a new model, both named; the child's index, or -1 with nothing
// left behind.
int32_t createChildPartsWithModel(int32_t parent, const char* name) {
    const int32_t child = createChildParts(parent);
    if (child < 0)
        return -1;
    const int32_t model = createModel();
    // Until addPartsModel succeeds the model isn't attached to the child, so on failure both have
    // to be given back separately.
    if (model < 0 || addPartsModel(child, model) < 0) {
        if (model >= 0)
            releaseModelSlot(model);
        deletePartsTree(child);
        return -1;
    }
    getParts(child)->setName(name);
    getModel(model)->setName(name);
    return child;
}

// The part of the file name after its last backslash (or '/'), else after its last ':', else the
// whole name.
std::string partNameOf(const std::string& fileName) {
    // The colon counts only when there is no separator: "C:box.dxf" gives "box.dxf". The extension
    // stays in the name.
    std::size_t cut = qvpath::lastSeparator(fileName);
    if (cut == std::string::npos)
        cut = fileName.rfind(':');
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

// Collects triangles into one open polygon at a time. polygon_ is null when no shape is open, and
// the shape is remembered by its number and looked up again when needed.
class ShapeBuilder {
public:
    explicit ShapeBuilder(Qvc_Model& model) : model_(model) {}

    void add(const EntityRecord& record, std::size_t recordsLeft,
             const std::vector<std::string>& layers) {
        Qvc_Triangulator& source = *record.shape;
        // Only polyface records go through addFaceTriangles; single faces, although they also have
        // face corners, are triangulated like polylines and grids.
        if (record.kind == kKindPolyface)
            source.addFaceTriangles();
        else
            source.triangulate();
        const uint16_t count = source.triangleCount();
        if (count == 0)
            return;
        // The limit is tested before a record is added and a record is never split: a shape with
        // 1000 triangles still takes the next record whole, one with 1001 is finished first.
        if (!polygon_ || record.kind != kind_ || record.layer != layer_ ||
            triangles_ > kTrianglesPerShape) {
            finish();
            const int32_t n = model_.createShape(kShapePolygon);
            Qvc_Shape* shape = n >= 0 ? model_.shape(n) : nullptr;
            if (!shape)
                return;
            if (record.layer >= 0)
                shape->setName(layers[std::size_t(record.layer)].c_str());
            shapeNumber_ = n;
            polygon_ = static_cast<Qvc_Polygon*>(shape->primitive);
            // Faces come one per record, so room is made for a run reaching to the last record;
            // other kinds reserve just what this record needs. The records left include
            // placeholders, so this may be more than gets used.
            const uint32_t room = record.kind == kKindFace ? uint32_t(recordsLeft) : count;
            // Clipped before the cast, as a 16-bit count would wrap: 30000 faces left ask for
            // 90000 points, which would become 24464 instead of 65535.
            polygon_->allocate(uint16_t(std::min<uint32_t>(room * 3, 65535)),
                               uint16_t(std::min<uint32_t>(room, 65535)));
            kind_ = record.kind;
            layer_ = record.layer;
            triangles_ = 0;
        }
        for (uint16_t t = 0; t < count; ++t) {
            Vector3 a, b, c;
            source.getTriangle(t, a, b, c);
            // Only triangles the polygon accepts are counted, so triangles_ can stay 0 even though
            // the record had some.
            if (polygon_->addTrianglePoints(a, b, c, source.getEdgeMask(t)) >= 0) {
                ++triangles_;
                ++added_;
            }
        }
    }

    // Ends the current shape: its polygon's build, then its meshes and outlines.
    void finish() {
        if (!polygon_)
            return;
        // The polygon is ended before the meshes are built from it. An empty one skips both steps
        // and is only noted in lastEmpty_.
        if (triangles_ > 0) {
            polygon_->endBuild();
            if (Qvc_Shape* shape = model_.shape(shapeNumber_))
                shape->buildMesh(kBuildBoth, kFramePlaced, 0);
        }
        lastEmpty_ = triangles_ == 0;
        polygon_ = nullptr;
    }

    // After the last record: a shape that got no triangle is removed again.
    void close() {
        // The last shape is still open here, since add() finishes a shape only when the next one
        // starts.
        finish();
        if (lastEmpty_ && shapeNumber_ >= 0)
            model_.deleteShape(shapeNumber_);
        model_.setModified();
    }

private:
    Qvc_Model& model_;
    Qvc_Polygon* polygon_ = nullptr;
    int32_t shapeNumber_ = -1;
    uint16_t kind_ = kKindPlaceholder;
    int32_t layer_ = -1;
    uint32_t triangles_ = 0;
    uint32_t added_ = 0;
    bool lastEmpty_ = false;
};

} // namespace

int32_t readDxfFile(const char* fileName, int32_t options, int32_t fileUnit, int32_t parent) {
    if (!isPartsIndex(parent))
        return setEngineError(kErrBadIndex);
    // A unit outside 0 to 3 is taken as millimetres, which also keeps the table index in range.
    const int32_t unit = fileUnit >= 0 && fileUnit <= 3 ? fileUnit : 0;
    // File unit over engine unit: with 100 for metres and 1 for centimetres, a file in metres read
    // into a centimetre scene is scaled by 100.
    const float factor = kCentimetresPerUnit[unit] / kCentimetresPerUnit[currentLengthUnit()];

    FILE* file = qvpath::openFile(fileName ? fileName : "", "rb");
    if (!file)
        return setEngineError(kErrDxfRead);
    EntityReader reader(file, options, factor);
    const int32_t result = reader.read();
    std::fclose(file);
    if (result < 0)
        return setEngineError(kErrDxfRead);
    // Tested before the child part is created, so a drawing with nothing chosen doesn't leave an
    // empty part.
    if (reader.entitiesRead == 0)
        return setEngineError(kErrDxfNothing);

    const std::string name = partNameOf(fileName);
    const int32_t child = createChildPartsWithModel(parent, name.c_str());
    if (child < 0)
        return setEngineError(kErrDxfRead);
    Qvc_Model* model = getModel(getParts(child)->modelIndex);
    ShapeBuilder builder(*model);
    for (std::size_t k = 0; k < reader.records.size(); ++k) {
        const EntityRecord& record = reader.records[k];
        // Placeholders don't reach the builder, so a passed-over entity between two faces of one
        // layer doesn't break their run.
        if (record.kind == kKindPlaceholder)
            continue;
        builder.add(record, reader.records.size() - k, reader.layers);
    }
    // Needed after the loop: without it the last shape would never get its meshes.
    builder.close();
    getParts(child)->setModified();
    clearEngineError();
    return child;
}
