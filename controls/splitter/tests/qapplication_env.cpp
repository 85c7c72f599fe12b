// The widgets under test need a QApplication; the shared test main has none, so a global test
// environment makes one before the first case and ends it after the last.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "splitter_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QApplicationEnvironment);

} // namespace
