// The general settings' page "ｼｪｲﾃﾞｨﾝｸﾞ": how the models are drawn while dragging, and the
// shading of textures.
#include "envmainform.h"
#include "envpages.h"

#include "common/mainstate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

using namespace envpages;

// ---- Shading -------------------------------------------------------------------------------

void EnvMainForm::buildShadingPage(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    auto* frame = new QGroupBox(QStringLiteral("ドラッグ時のパース図の表示"), page);
    auto* frameLayout = new QVBoxLayout(frame);
    shadingCheck_ = new QCheckBox(QStringLiteral("ｼｪｲﾃﾞｨﾝｸﾞ表示"), frame);
    shadingCheck_->setObjectName(QStringLiteral("ShadingCheck"));
    textureCheck_ = new QCheckBox(QStringLiteral("ﾃｸｽﾁｬ表示"), frame);
    textureCheck_->setObjectName(QStringLiteral("TextureCheck"));
    frameLayout->addWidget(shadingCheck_);
    frameLayout->addWidget(textureCheck_);
    layout->addWidget(frame);
    syncCheck_ = new QCheckBox(QStringLiteral("三面図とパース図の表示を合わせる"), page);
    syncCheck_->setObjectName(QStringLiteral("SyncCheck"));
    syncWalkCheck_ = new QCheckBox(QStringLiteral("ウォークスルー時にも上の設定を用いる"), page);
    syncWalkCheck_->setObjectName(QStringLiteral("SyncWalkCheck"));
    modulationCheck_ = new QCheckBox(QStringLiteral("テクスチャに陰影を付ける"), page);
    modulationCheck_->setObjectName(QStringLiteral("ModulationCheck"));
    layout->addWidget(syncCheck_);
    layout->addWidget(syncWalkCheck_);
    layout->addWidget(modulationCheck_);
    connect(shadingCheck_, &QCheckBox::clicked, this, [this](bool on) {
        shadingChanged_ = true;
        textureCheck_->setEnabled(on);
    });
    // These flags hang on clicked, which Qt emits for the user's clicks but not for setChecked, so
    // filling the boxes in Env_LoadShading marks nothing as changed.
    for (QCheckBox* check : {textureCheck_, syncCheck_, syncWalkCheck_})
        connect(check, &QCheckBox::clicked, this, [this] { shadingChanged_ = true; });
    connect(modulationCheck_, &QCheckBox::clicked, this, [this] { modulationChanged_ = true; });
}

void EnvMainForm::Env_LoadShading() {
    // Bits 1 and 2 are stored inverted: a set bit switches the display off. Bits 4 and 8 read the
    // plain way. Shading = 6, for example, ticks shadingCheck_ and syncCheck_ and leaves the other
    // two boxes of the value clear.
    textureCheck_->setChecked((Shading & 2) == 0);
    shadingCheck_->setChecked((Shading & 1) == 0);
    // setChecked does not run the clicked handler, so the texture box has to be greyed here as
    // well.
    textureCheck_->setEnabled((Shading & 1) == 0);
    syncCheck_->setChecked((Shading & 4) != 0);
    syncWalkCheck_->setChecked((Shading & 8) != 0);
    shadingChanged_ = modulationChanged_ = false;
    modulationCheck_->setChecked(readEnvironmentLong("ForceModulation", 0) != 0);
}

void EnvMainForm::Env_UpdateShading() {
    // The value is put together from the four boxes alone. Shading on, texture off, sync on and
    // walk sync off gives 0 + 2 + 4 + 0 = 6, and a bit above 8 would not survive.
    Shading = (shadingCheck_->isChecked() ? 0 : 1) + (textureCheck_->isChecked() ? 0 : 2) +
              (syncCheck_->isChecked() ? 4 : 0) + (syncWalkCheck_->isChecked() ? 8 : 0);
    RegKeyHandle environment("Environment");
    // The variable follows the boxes at each call, while the registry and the engine's modulation
    // switch are touched just when the user clicked a box belonging to them.
    if (shadingChanged_)
        writeLong(environment.handle(), "Shading", Shading);
    if (modulationChanged_) {
        const int32_t on = modulationCheck_->isChecked() ? 1 : 0;
        writeLong(environment.handle(), "ForceModulation", on);
        Qvi_SetForceModulation(on);
    }
}
