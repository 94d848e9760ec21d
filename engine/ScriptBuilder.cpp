/*
 * Keeps one frame per open element, so each OpenScript or OpenCommand needs one Close. Commands
 * are built in place in the top frame's list, and a script moves to the store when its own frame
 * is popped.
 */
#include "engine/ScriptBuilder.h"

// Scripts still open go to the store here, so the context must outlive the builder.
ScriptBuilder::~ScriptBuilder() {
    CloseAll();
}

Script& ScriptBuilder::OpenScript(const std::string& name) {
    Script& script = mOpenScripts.emplace_back();
    script.mName = name;
    mStack.push_back({&script.mCommands, &script});
    return script;
}

ScriptCommand* ScriptBuilder::OpenCommand(const std::string& word,
                                          const std::map<std::string, std::string>& attributes) {
    std::vector<ScriptCommand>* list = TopList();
    if (!list) {
        // An ignored element needs a frame too, or its Close would pop its parent's.
        mStack.push_back({});
        return nullptr;
    }
    ScriptCommand& command = list->emplace_back();
    command.mWord = word;
    command.mAttributes = attributes;
    // The reader's mark of an element closed by " />", not an attribute of the command.
    command.mAttributes.erase("/");
    if (const auto found = command.mAttributes.find("if"); found != command.mAttributes.end()) {
        command.mIfText = found->second;
        command.mAttributes.erase(found);
    }
    if (const auto found = command.mAttributes.find("unless"); found != command.mAttributes.end()) {
        command.mUnlessText = found->second;
        command.mAttributes.erase(found);
    }
    // The pointer holds because OpenCommand cannot grow the parent list until this frame is
    // popped.
    mStack.push_back({&command.mChildren, nullptr});
    return &command;
}

void ScriptBuilder::Close() {
    if (mStack.empty()) return;
    Script* script = mStack.back().mScript;
    mStack.pop_back();
    if (!script) return;
    mStore(std::move(*script), mContext);
    // Matched by address, since a nested script may share the name.
    mOpenScripts.remove_if([script](const Script& open) { return &open == script; });
}

void ScriptBuilder::CloseAll() {
    while (!mStack.empty())
        Close();
}

std::vector<ScriptCommand>* ScriptBuilder::TopList() const {
    return mStack.empty() ? nullptr : mStack.back().mList;
}

ScriptCommand* ScriptBuilder::EnclosingCommand() const {
    // With b open after a, the list below holds a and b, so its last command is b.
    if (mStack.size() < 2 || !mStack.back().mList) return nullptr;
    std::vector<ScriptCommand>* below = mStack[mStack.size() - 2].mList;
    return below && !below->empty() ? &below->back() : nullptr;
}
