#include "partforms.h"

#include "common/leastform.h"

void Prt_ShowAllocateForm() {
    showLeastForm("Prt_AllocateForm", QStringLiteral("パーツ配置"));
}

int Prt_OriginFormExecute() {
    return execLeastForm("Prt_OriginForm", QStringLiteral("パーツ原点調整"));
}

void Mdl_AttrSetLoad() {
    execLeastForm("Mdl_AttrSetForm", QStringLiteral("属性設定"));
}
