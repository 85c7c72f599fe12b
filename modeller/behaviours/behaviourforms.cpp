#include "behaviourforms.h"

#include "common/leastform.h"

#include <QString>

void Vrm_AnchorForm() {
    execLeastForm("Vrm_AnchorForm", QStringLiteral("VRMLアンカー設定"));
}

void Vrm_InlineForm() {
    execLeastForm("Vrm_InlineForm", QStringLiteral("VRMLインライン設定"));
}

void Run_ObjectRelSetForm() {
    execLeastForm("Run_ObjectRelSetForm", QStringLiteral("リンクファイルの設定"));
}

void Run_EnvSetForm() {
    execLeastForm("Run_EnvSetForm", QStringLiteral("ファイルの関連付け"));
}

void RouteForm() {
    execLeastForm("RouteForm", QStringLiteral("動作伝播ルート設定"));
}

void SensorDefineForm() {
    showLeastForm("SensorDefineForm", QStringLiteral("センサー設定"));
}
