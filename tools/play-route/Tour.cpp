/*
 * Builds the page in memory from the collected shots, in the order they were added, then writes it
 * in one go. Callers' text goes through Escaped before it enters the markup, so a quote or angle
 * bracket in a name cannot end an attribute or open a tag.
 */
#include "tools/play-route/Tour.h"

#include <fstream>

namespace {

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

bool Tour::WriteIndex(const std::string& folder, const std::string& title) const {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       Escaped(title) +
                       "</title>\n<style>\nbody { font-family: sans-serif; margin: 2em; }\n"
                       "figure { display: inline-block; margin: 0 1em 1em 0; }\n"
                       "img { width: 640px; border: 1px solid #888; }\n</style>\n</head>\n<body>\n<h1>" +
                       Escaped(title) + "</h1>\n";
    std::string chapter;
    // Shots before any chapter have an empty one, equal to the initial value, so comparison alone
    // would give them no heading. Chapters "", A, A, B give three headings.
    bool first = true;
    for (const Shot& shot : mShots) {
        if (first || shot.mChapter != chapter) {
            page += "<h2>" + Escaped(shot.mChapter.empty() ? "(before the first chapter)" : shot.mChapter) +
                    "</h2>\n";
            chapter = shot.mChapter;
            first = false;
        }
        page += "<figure><img src=\"" + Escaped(shot.mFile) + "\" alt=\"" + Escaped(shot.mName) +
                "\"><figcaption>" + Escaped(shot.mName) + " (line " + std::to_string(shot.mLine) +
                ")</figcaption></figure>\n";
    }
    if (mShots.empty()) page += "<p>The route took no pictures.</p>\n";
    page += "</body>\n</html>\n";
    // The stream creates no folder: if it is missing, the open fails and the result is false.
    std::ofstream out(folder + "/index.html", std::ios::binary | std::ios::trunc);
    out << page;
    return static_cast<bool>(out);
}
