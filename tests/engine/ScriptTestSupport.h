#pragma once

// Shared by the script tests: a fixture that writes a small library of the test's own into a
// content folder and runs its scripts through the script runner, and a host widget that logs
// the commands it sees, answers the command hook and counts the ends of its scripts.

#include "engine/AnimationWidget.h"
#include "engine/Fonts.h"
#include "engine/Script.h"
#include "engine/ScriptRunner.h"
#include "framework/KivoAppBase.h"
#include "framework/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/ImageData.h"
#include "graphics/ImageFiles.h"
#include "tests/support/TestEnv.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Logs every command its hook sees (by word), and every button action it is handed. Words it
// takes: "tick" (2: handled, and counts into the variable "ticks"), "halt" (1: the script
// stops on it); every other word goes on to the built-in words. onCommand may answer first
// (any answer but -1 counts).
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
    // The actions of its buttons and of "do", its own scripts' and its children's.
    void HandleButtonAction(const std::string& action, const std::string& parameter, int object) override {
        mActions.push_back(action + " " + parameter + " " + std::to_string(object));
    }

    std::string Seen() const {
        std::string text;
        for (const std::string& word : mSeen)
            text += (text.empty() ? "" : " ") + word;
        return text;
    }

    std::vector<std::string> mSeen;
    std::vector<std::string> mActions;
    std::function<int(const ScriptCommand&)> onCommand;
    int mTicks = 0;
    int mFinished = 0;
    int mEmpty = 0;
};

// A font whose every glyph is 10 pixels wide, with lines 20 high and the baseline at 15; it
// records what it is asked to draw when given a list.
class TestFont : public Font {
public:
    struct Call {
        int x;
        int y;
        std::string text;
        Color color;
    };

    explicit TestFont(std::vector<Call>* calls = nullptr) : mCalls(calls) {
        mHeight = 20;
        mAscent = 15;
    }
    int StringWidth(const std::string& text) override { return 10 * static_cast<int>(text.size()); }
    int CharWidth(char) override { return 10; }
    int CharWidthKern(char, char) override { return 10; }
    int DrawString(Graphics*, int x, int y, const std::string& text, const Color& color,
                   const FRect&) override {
        if (mCalls != nullptr) mCalls->push_back(Call{x, y, text, color});
        return StringWidth(text);
    }
    Font* Duplicate() override { return new TestFont(mCalls); }

    std::vector<Call>* mCalls;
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
        if (!mAssets.empty()) {
            ASSERT_TRUE(WriteTestFile(mFolder + "/properties/assets.xml",
                                      "<assets><persistent>" + mAssets + "</persistent></assets>"));
            mAssets.clear();
        }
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

    // Assets of the content folder, declared for the next Library(). An image of one colour
    // (0xAARRGGBB) in cols x rows cels, or with the pixels given row by row.
    void ImageAsset(const std::string& name, int width, int height, std::uint32_t argb, int cols = 1,
                    int rows = 1) {
        ImageAsset(name, width, height, std::vector<std::uint32_t>(static_cast<size_t>(width * height), argb),
                   cols, rows);
    }
    void ImageAsset(const std::string& name, int width, int height, const std::vector<std::uint32_t>& pixels,
                    int cols = 1, int rows = 1) {
        ImageData data;
        ASSERT_TRUE(data.Create(width, height));
        std::copy(pixels.begin(), pixels.end(), data.Bits());
        std::filesystem::create_directories(mFolder + "/images");
        ASSERT_TRUE(WritePngImage(mFolder + "/images/" + name + ".png", data));
        mAssets += "<image name=\"" + name + "\" path=\"images\" cols=\"" + std::to_string(cols) +
                   "\" rows=\"" + std::to_string(rows) + "\"/>";
    }
    // A sound of that many frames of a quiet tone, 16-bit mono at 44100 Hz.
    void SoundAsset(const std::string& name, int frames) {
        std::string wav = "RIFF";
        const auto put = [&wav](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav += static_cast<char>((value >> (8 * i)) & 0xFF);
        };
        put(36 + 2 * static_cast<std::uint32_t>(frames), 4);
        wav += "WAVEfmt ";
        put(16, 4);
        put(1, 2); // PCM
        put(1, 2); // mono
        put(44100, 4);
        put(88200, 4);
        put(2, 2);
        put(16, 2);
        wav += "data";
        put(2 * static_cast<std::uint32_t>(frames), 4);
        for (int i = 0; i < frames; ++i)
            put(static_cast<std::uint32_t>(i % 64 < 32 ? 1000 : -1000) & 0xFFFF, 2);
        ASSERT_TRUE(WriteTestFile(mFolder + "/sounds/" + name + ".wav", wav));
        mAssets += "<sound name=\"" + name + "\" path=\"sounds\"/>";
    }

    std::string mAssets; // elements of the "persistent" group, for the next Library()

    std::string mFolder;
    std::unique_ptr<ScriptRunner> mRunner;
};
