/*
 * Keeps one process-wide pointer through which script words reach the application's sounds, music
 * and answers, and supplies a plain implementation over a bare application. Effects and loops go
 * to that object's own sound player, whose repeat guard counts calls to Update, so without them
 * time stands still for it. Voices come from the asset tables and music from the application, each
 * looked up at the moment of the call.
 */
#include "engine/ScriptServices.h"

#include "engine/Assets.h"
#include "engine/Constants.h"
#include "engine/Fonts.h"
#include "engine/Localization.h"
#include "engine/SoundPlayer.h"
#include "framework/ButtonWidget.h"
#include "framework/KivoAppBase.h"
#include "sound/MusicInterface.h"

namespace {
// Nothing here clears this when the object dies, so whoever installs one must uninstall it before
// destroying it.
ScriptServices* gScriptServices = nullptr;
} // namespace

void SetScriptServices(ScriptServices* services) {
    gScriptServices = services;
}

ScriptServices* GetScriptServices() {
    return gScriptServices;
}

ButtonTables EngineButtonTables() {
    // The lookups capture nothing and ask the engine's tables at each call, so they follow later
    // changes to those tables.
    ButtonTables tables;
    tables.image = [](const std::string& name) { return Assets::FindImage(name).value_or(nullptr); };
    tables.sound = [](const std::string& name) { return GetSoundId(name); };
    tables.font = [](const std::string& name) { return FindFont(name); };
    tables.real = [](const std::string& tag) { return static_cast<double>(GetConstantReal(tag)); };
    tables.integer = [](const std::string& tag) { return GetConstantInt(tag); };
    tables.localized = [](const std::string& key) { return GetLocalizedString(key); };
    return tables;
}

RunnerScriptServices::RunnerScriptServices(KivoAppBase* app)
    : mApp(app), mSoundPlayer(std::make_unique<SoundPlayer>(app)) {}

// Defined here because SoundPlayer is only forward-declared in the header, and unique_ptr needs
// the complete type to delete it.
RunnerScriptServices::~RunnerScriptServices() = default;

void RunnerScriptServices::Update() {
    mSoundPlayer->Update();
}

void RunnerScriptServices::PlaySoundById(int id, int delay) {
    mSoundPlayer->Play(id, delay);
}

void RunnerScriptServices::StartSoundLoop(int id) {
    mSoundPlayer->StartLoop(id);
}

void RunnerScriptServices::StopSoundLoop(int id) {
    mSoundPlayer->StopLoop(id);
}

void RunnerScriptServices::PlayVoice(int id) {
    if (MusicInterface* voices = Assets::GetVoiceInterface()) voices->PlayMusic(id, 0, true);
}

void RunnerScriptServices::PauseMusic() {
    if (mApp != nullptr && mApp->mMusicInterface != nullptr) mApp->mMusicInterface->PauseAllMusic();
}

void RunnerScriptServices::ResumeMusic() {
    if (mApp != nullptr && mApp->mMusicInterface != nullptr) mApp->mMusicInterface->ResumeAllMusic();
}

ButtonWidget* RunnerScriptServices::CreateButton(int, int, const std::string&) {
    return nullptr;
}

std::string RunnerScriptServices::GetScriptVariable(const std::string&) {
    return std::string();
}

std::string RunnerScriptServices::GetPlayerName() {
    return mPlayerName;
}
