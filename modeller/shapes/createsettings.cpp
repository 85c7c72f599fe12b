#include "createsettings.h"

#include "common/enginetext.h"
#include "common/regsettings.h"

#include "vendra.h"

#include <QString>

namespace {

float readMetres(int32_t key, const char* name, const char* fallback) {
    QString text;
    getRegText(key, name, text, QString::fromLatin1(fallback), true);
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok ? value : QString::fromLatin1(fallback).toFloat();
}

} // namespace

double metresPerUnit(int32_t unit) {
    switch (unit) {
    case 1:
        return 0.01;
    case 2:
        return 1.0;
    case 3:
        return 0.0254;
    default:
        return 0.001;
    }
}

void Mdl_LoadCreateDefaults() {
    RegKeyHandle environment("Environment");
    const int32_t key = environment.handle();
    int32_t method = 1;
    Qvb_GetRegLong(key, "ModelCreateMethod", method, 1);
    CreateSettings.createMethod = 1;
    int32_t unit = 0;
    Qvi_GetUnit(&unit);
    const double factor = metresPerUnit(unit);
    CreateSettings.wallDefaultHeight = float(readMetres(key, "WallDefaultHeight", "2.7") / factor);
    CreateSettings.wallDefaultThickness =
        float(readMetres(key, "WallDefaultThickness", "0.1") / factor);
    CreateSettings.floorDefaultHeight =
        float(readMetres(key, "FloorDefaultHeight", "0.1") / factor);
}
