// The console in the test process (see InProcessHost): a short pass's options, screenshots into
// the artifacts, the console's actions picked as an operator picks them.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMessageBox>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "host/console/console_window.h"
#include "host/dialog_operator.h"
#include "host/event_wait.h"
#include "host/in_process_host.h"
#include "hostio/host_language.h"
#include "hostio/translation.h"

namespace kl58::test {

using namespace kl58::host;
namespace fs = std::filesystem;

inline constexpr std::chrono::milliseconds PASS_TIMEOUT{60000};

// The console in the scratch home of the test process (see InProcessHost).
class Console : public kl58::test::InProcessHost {
protected:
    // A short pass down at 200 frames a second: about 200 depth steps after the lead-in.
    HostOptions Pass(const std::string& las) const
    {
        HostOptions o;
        o.command = HostCommand::Log;
        o.gui = true;
        o.number = NUMBER;
        o.fromMm = 1000000;
        o.toMm = 1020000;
        o.stepMm = 100;
        o.rateHz = 200.0;
        o.las = home->Path(las);
        o.png = home->Path(las + ".png");
        o.well.well = "Тестовая-1";
        o.well.date = "2024-01-01";
        return o;
    }

    static void Screenshot(QWidget& window, const std::string& name)
    {
        fs::create_directories(KL58_ARTIFACT_DIR);
        window.grab().save(QString::fromStdString((fs::path(KL58_ARTIFACT_DIR) / ("console_" + name + ".png")).string()));
    }

    // An action of the console's menus, by its object name, as the operator picks it.
    static void Trigger(ConsoleWindow& window, const char* action)
    {
        auto* a = window.findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }

    // The operator picks the field calibration in the driver's mode dialog.
    void ChooseFieldCalibration() const
    {
        constexpr int32_t MODE_DIALOG = 134;
        constexpr int32_t FIELD_CHOICE = 2;
        op->OnDialog(MODE_DIALOG, [](QWidget* dialog) { PressButton(dialog, FIELD_CHOICE); });
    }

};

// The console in the language of the test's locale (the suites of this fixture run once more
// under ru_RU.UTF-8); Say gives the text expected in it.
class ConsoleInLocale : public Console {
protected:
    void SetUp() override
    {
        Console::SetUp();
        // The cases share the test's home: a pass may find an earlier case's journal there, and the
        // console's question whether to write over it is not what these cases are about.
        op->AnswerQuestions(QMessageBox::Yes);
        russian = LanguageOfEnvironment() == HostLanguage::Russian;
        ASSERT_TRUE(UseHostLanguage(LanguageOfEnvironment()));
    }
    void TearDown() override { UseHostLanguage(HostLanguage::English); }
    // The text of the locale's language.
    QString Say(const char* english, const char* russianText) const
    {
        return russian ? QString::fromUtf8(russianText) : QString::fromUtf8(english);
    }
    bool russian = false;
};

inline bool WaitFor(const std::function<bool()>& done) { return RunEventsUntil(done, PASS_TIMEOUT); }

}  // namespace kl58::test
