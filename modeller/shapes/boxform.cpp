/*
 * Hands the shared dialog frame its cube type, title and three labels.
 */
#include "boxform.h"

#include "vendra.h"

Mdl_CubeForm::Mdl_CubeForm()
    : ShapeDialogFrame(SHAPE_CUBE, "Mdl_CubeForm", QStringLiteral("直方体パラメータ設定"),
                       {QStringLiteral("幅"), QStringLiteral("奥行"), QStringLiteral("高さ")}) {}
