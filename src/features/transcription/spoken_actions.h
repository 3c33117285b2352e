#pragma once

// What detections and spoken commands act on: the verse console, the reading
// version and the dictionary. Those features sit above this one, so the
// program plugs them in through spokenActionsProvider; without it, detections
// are only listed and commands only marked handled.

#include "features/speech_reading/target_verse.h"
#include "platform/state/providers.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace qv::transcription {

// A verse on the preview or live side, as far as detections compare it.
using speech_reading::TargetVerse;

// A detection to put on screen.
struct StagedVerse {
    QString book;
    int chapter = 0;
    int verse = 0;
    std::optional<int> verseEnd;
    QString text;
    QString version;
};

class SpokenActions {
public:
    virtual ~SpokenActions() = default;

    // The verse on the live side (live) or in the preview.
    virtual std::optional<TargetVerse> target(bool live) = 0;
    // A song's lyrics are live or in the preview.
    virtual bool songShown() = 0;
    // Into the preview, and live too with goLive; the reading version follows
    // the verse's version.
    virtual void stageDetection(const StagedVerse& verse, bool goLive) = 0;
    // One verse on (+1) or back (-1) from the preview verse, or from the live
    // verse with goLive, within that verse's own chapter.
    virtual void moveAdjacent(int delta, bool goLive) = 0;
    // That verse (to verseEnd, for a range) of the preview verse's chapter
    // (with goLive, the live verse's), when it has it; with nothing staged,
    // of the loaded chapter.
    virtual void gotoVerse(int verse, std::optional<int> verseEnd, bool goLive) = 0;
    // That verse (or range) of its own chapter into the preview, and live
    // too with goLive, whatever chapter is staged or loaded; the reading
    // column follows. Nothing when the chapter has no such verse.
    virtual void showVerse(const TargetVerse& verse, bool goLive) = 0;
    // Switches the reading version and stages the verse shown again in it.
    virtual QCoro::Task<> swapVersionAndRestage(QString abbreviation, bool goLive) = 0;
    // Looks the word up in the dictionary tab and stages its entry once the
    // first source in source order has it.
    virtual void define(const QString& word, bool goLive) = 0;
};

// Made once per transcription controller, with the container it lives in.
using SpokenActionsFactory = std::function<std::unique_ptr<SpokenActions>(state::Container&)>;

// Empty until the program plugs the console in.
extern const state::StateProvider<SpokenActionsFactory> spokenActionsProvider;

} // namespace qv::transcription
