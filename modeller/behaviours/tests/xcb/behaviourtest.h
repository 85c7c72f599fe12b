// The set-up shared by the tests of the part behaviour dialogs: the real main window over the
// real engine with a private registry, parts made of boxes, and answers to the modal dialogs
// that a command opens (the part picker, the file dialog) while it runs.
#pragma once

#include "modellertest.h"
#include "viewpixels.h"

#include "common/mainstate.h"
#include "common/menustate.h"
#include "mainwindow/handover.h"
#include "mainwindow/mainwindow.h"
#include "settings/qvregistclass.h"
#include "shapes/selection.h"
#include "surfacewindow.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace behaviourtest {

using namespace modellertest;

template <typename T> T* child(QWidget* parent, const char* name) {
    T* found = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline void click(QWidget* parent, const char* button) {
    if (auto* b = child<QPushButton>(parent, button)) {
        EXPECT_TRUE(b->isEnabled()) << button;
        b->click();
    }
}

// Replaces the box's text as typing does, then leaves it with Enter.
inline void type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Return);
}

// Runs act on the first modal dialog named formName that shows (polling), once.
inline void onModal(const QString& formName, std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(20);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, act, formName, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (++*tries > 500) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        if (!modal || modal->objectName() != formName || !modal->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

// The part picker's answer: the row of the part, then "選択".
inline void answerPicker(int32_t part) {
    onModal(QStringLiteral("PartsListForm"), [part](QWidget* picker) {
        auto* list = picker->findChild<QListWidget*>(QStringLiteral("PartsList"));
        const QString tail = QStringLiteral(" | ") + QString::number(part).rightJustified(4);
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->text().endsWith(tail)) {
                list->setCurrentRow(i);
                emit list->itemClicked(list->item(i));
            }
        if (auto* choose = picker->findChild<QPushButton*>(QStringLiteral("Command(1)")))
            choose->click();
    });
}

inline QString fileText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

inline void writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

class BehaviourTest : public ::testing::Test {
public:
    void SetUp() override {
        app();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        std::remove(userRootFile().c_str());
        setMachineRoot("");
        productSettings() = QvRegistClass();
        productSettings().setProductCode(currentEdition().productCode);
        Qvi_RegSetDefaultRoot(1);
        StartSwitch.clear();
        StartFilePath.clear();
        InteractionMode = UiMode::Viewing;
        CurrentLayerPart = 0;
        PerspectiveAxis = 0;
        SelectionState = {};
        SceneModified = 0;
        server_ = std::make_unique<HandOverServer>();
        ASSERT_TRUE(server_->listen(QString::fromStdString(dir_.file("handover.sock"))));
        window_ = std::make_unique<MainWindow>(server_.get());
        ASSERT_TRUE(viewpixels::shownAndActive(*window_));
    }
    void TearDown() override {
        window_.reset();
        server_.reset();
        SelectionState = {};
        CurrentLayerPart = 0;
        InteractionMode = UiMode::Viewing;
        PerspectiveAxis = 0;
    }

    // A part under the root holding one box of the given size at the given place.
    int32_t boxPart(Vector3 at, Vector3 size) {
        const int32_t part = Qvi_CreateChildParts(0);
        const int32_t model = Qvi_CreateModel();
        Qvi_AddModel(part, model);
        const int32_t shape = Qvi_CreateShape(model, 2);
        Vector3 rotation{};
        Qvi_SetShapeOffset(model, shape, &at, &rotation, &size);
        Qvi_FixShape(model, shape);
        return part;
    }

    QString tempPath(const char* name) { return QString::fromStdString(dir_.file(name)); }

    qvtest::TempDir dir_;
    std::unique_ptr<HandOverServer> server_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace behaviourtest
