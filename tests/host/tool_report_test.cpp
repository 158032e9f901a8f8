// The tool's report in the crew's language: what the simulated tool itself says when a command or
// an upload is wrong, recognised word for word (the terminal's English given back unchanged) and
// shown in Russian with no English word left but the bytes and names it quotes.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/tool_report.h"
#include "link/program_image.h"
#include "simulator/borehole_model.h"
#include "simulator/simulated_tool.h"
#include "support/latin_words.h"
#include "support/russian_fixture.h"

namespace kl58::host {
namespace {

// The tool's keyword for an upload, quoted by its refusal of another.
const QStringList TOOL_NAMES{QStringLiteral("newpribor")};

class ToolReportTest : public test::InRussian {
protected:

    // What a fresh tool reports after `act`.
    std::string ReportAfter(const std::function<void(sim::SimulatedTool&)>& act)
    {
        sim::SimulatedTool tool(sim::SimulatedToolConfig{}, &m_hole);
        act(tool);
        return tool.Report();
    }

    static void Send(sim::SimulatedTool& tool, int32_t code, const std::string& bytes)
    {
        tool.Receive(code, static_cast<int32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    }
    // The program's upload with line `changed` sent as `text` (none: the line left out), then its end.
    static void Upload(sim::SimulatedTool& tool, int changed, const char* text)
    {
        Send(tool, CMD_LOAD_BEGIN, "newpribor");
        for (int i = 0; i < PROGRAM_LINE_COUNT; ++i) {
            if (i != changed) {
                Send(tool, CMD_PROGRAM_LINE, std::string(ProgramImage[i].text, ProgramImage[i].length));
            } else if (text) {
                Send(tool, CMD_PROGRAM_LINE, text);
            }
        }
        Send(tool, CMD_LOAD_END, std::string("\x01\x08\x09\x00", 4));
    }

    sim::BoreholeModel m_hole{sim::BoreholeConfig{}};
};

TEST_F(ToolReportTest, WhatTheToolSaysIsRecognisedWordForWordAndShownInRussian)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimulatedTool&)> act;
        const char* begins;  // the Russian text begins so
    };
    const Case cases[] = {
        {"powered up", [](sim::SimulatedTool& t) { t.PowerCycle(); }, "питание включено: программы нет"},
        {"loading", [](sim::SimulatedTool& t) { Send(t, CMD_LOAD_BEGIN, "newpribor"); }, "загрузка программы"},
        {"unknown command", [](sim::SimulatedTool& t) { Send(t, 0x42, ""); }, "неизвестная команда 0x42"},
        {"mode too short", [](sim::SimulatedTool& t) { Send(t, CMD_MODE, std::string(4, '\0')); }, "команда режима: байт 4, ожидалось 6"},
        {"mode word unknown", [](sim::SimulatedTool& t) { Send(t, CMD_MODE, std::string("\x00\x03\x00\x00\x00\x00", 6)); },
         "команда режима: неизвестное слово режима 00 03 00 00 00 00"},
        {"load announcement", [](sim::SimulatedTool& t) { Send(t, CMD_LOAD_BEGIN, "newprobe"); }, "начало загрузки: ожидалось "},
        {"load end outside an upload", [](sim::SimulatedTool& t) { Send(t, CMD_LOAD_END, ""); },
         "конец загрузки, когда загрузки нет: ничего"},
        {"finish without a program", [](sim::SimulatedTool& t) { Send(t, CMD_FINISH, ""); },
         "завершение без загруженной программы (прибор: программы нет)"},
        {"a line with a bad digit", [](sim::SimulatedTool& t) { Upload(t, 7, "12G4"); }, "программа не принята: строка 7"},
        {"a line with its terminator", [](sim::SimulatedTool& t) { Upload(t, 7, "0000\r\n"); }, "программа не принята: строка 7"},
        {"a line left out", [](sim::SimulatedTool& t) { Upload(t, 300, nullptr); }, "программа не принята: "},
        {"an upload cut in", [](sim::SimulatedTool& t) {
             Send(t, CMD_LOAD_BEGIN, "newpribor");
             Send(t, CMD_FINISH, "");
         },
         "загрузка программы прервана командой 0x20 (передано строк 0 из 620)"},
    };
    for (const Case& c : cases) {
        const std::string report = ReportAfter(c.act);
        const OperatorText text = ToolReport(report);
        EXPECT_EQ(text.English(), report) << c.name;
        const QString shown = text.Shown();
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.begins))) << c.name << ": " << report << "\n" << shown.toStdString();
        EXPECT_TRUE(test::EnglishWords(shown, TOOL_NAMES).isEmpty()) << c.name << ": " << shown.toStdString();
    }
}

TEST_F(ToolReportTest, AReportOfAnotherFormStaysAsItCame)
{
    const std::string report = "firmware 2.1 ready";
    EXPECT_EQ(ToolReport(report).Shown().toStdString(), report);
}

}  // namespace
}  // namespace kl58::host
