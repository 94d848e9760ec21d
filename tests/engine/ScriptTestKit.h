#pragma once

// Shared by the script tests: a fixture that writes a small library of the test's own into a
// content folder and runs its scripts through the script runner, and a host widget that logs
// the commands it sees, answers the command hook and counts the ends of its scripts.

#include "engine/AnimationWidget.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "tests/support/TestEnv.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Logs every command its hook sees (by word). Words it takes: "tick" (2: handled, and counts
// into the variable "ticks"), "halt" (1: the script stops on it); every other word goes on to
// the built-in words. onCommand may answer first (any answer but -1 counts).
class HostWidget : public AnimationWidget {
public:
    explicit HostWidget(const std::string& script) : AnimationWidget(script, 0, 0, 0) {}

    int HandleScriptCommand(const ScriptCommand& command) override {
        mSeen.push_back(command.mWord);
        if (onCommand) {
            const int answer = onCommand(command);
            if (answer != -1) return answer;
        }
        if (command.mWord == "tick") {
            SetVariableInt("ticks", ++mTicks);
            return 2;
        }
        if (command.mWord == "halt") return 1;
        return 0;
    }
    void OnScriptFinished() override {
        ++mFinished;
        AnimationWidget::OnScriptFinished();
    }
    void OnEmptyScript() override { ++mEmpty; }

    std::string Seen() const {
        std::string text;
        for (const std::string& word : mSeen)
            text += (text.empty() ? "" : " ") + word;
        return text;
    }

    std::vector<std::string> mSeen;
    std::function<int(const ScriptCommand&)> onCommand;
    int mTicks = 0;
    int mFinished = 0;
    int mEmpty = 0;
};

class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        mFolder = MakeTestFolder("scripts" + std::to_string(++counter));
        mRunner = std::make_unique<ScriptRunner>();
    }
    void TearDown() override { mRunner.reset(); }

    // The scripts (elements inside <animations>, ' written for ") become the library.
    void Library(std::string scripts) {
        for (char& c : scripts)
            if (c == '\'') c = '"';
        ASSERT_TRUE(WriteTestFile(mFolder + "/properties/animations.xml",
                                  "<animations>" + scripts + "</animations>"));
        std::string error;
        ASSERT_TRUE(mRunner->Load(mFolder, &error)) << error;
    }

    // A library of one script "s" with these commands, run on a host.
    HostWidget* RunCommands(const std::string& commands) {
        Library("<animation name='s'>" + commands + "</animation>");
        return Start("s");
    }

    HostWidget* Start(const std::string& script) {
        auto* host = new HostWidget(script);
        mRunner->Start(host);
        return host;
    }

    void Update(int count = 1) { mRunner->Update(count); }

    // The root's variable, or "-" when it has none of that name.
    std::string Var(const std::string& name) const {
        if (mRunner->mRoot == nullptr) return "(no root)";
        const auto found = mRunner->mRoot->mVariables.find(name);
        return found == mRunner->mRoot->mVariables.end() ? "-" : found->second;
    }

    WidgetManager* Manager() const { return gKivoApp->mWidgetManager; }

    std::string mFolder;
    std::unique_ptr<ScriptRunner> mRunner;
};
