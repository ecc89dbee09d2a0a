// Fake panes and a fake host for driving the view model without a GUI: each
// pane keeps its lines, tags, caption, selection and top line as plain data,
// and the host records what the view asked of the window. The host can make
// a pane run out of memory: the line it is told to add after
// linesBeforeShortage more fails with std::bad_alloc, once.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <new>
#include <string>
#include <vector>

#include "view/view_model.h"

struct FakeLine {
    std::string text;
    int32_t tag = 0;
};

class FakePane final : public ListPane {
public:
    // Pixel height of one line, as the form font would give it.
    static constexpr int32_t lineHeight = 15;

    explicit FakePane(PaneRect r) : rect(r) {}

    void setCaption(std::string_view text) override { caption = std::string(text); }
    void setFormFont() override { reportFont = 0; }
    void setReportFont(int32_t tenths) override { reportFont = tenths; }
    void setTabStop(int32_t dialogUnits) override { tabStop = dialogUnits; }
    void repaintNow() override { ++repaints; }
    void clear() override {
        lines.clear();
        selected = -1;
        top = 0;
    }
    int32_t addLine(std::string_view text, int32_t tag) override {
        takeMemory();
        lines.push_back({std::string(text), tag});
        return static_cast<int32_t>(lines.size()) - 1;
    }
    void insertLine(int32_t position, std::string_view text, int32_t tag) override {
        if (position < 0 || position > lineCount()) return;
        takeMemory();
        lines.insert(lines.begin() + position, {std::string(text), tag});
    }
    void deleteLine(int32_t position) override {
        if (!valid(position)) return;
        lines.erase(lines.begin() + position);
        if (selected >= lineCount()) selected = -1;
    }
    std::string lineText(int32_t position) const override {
        return valid(position) ? lines[static_cast<size_t>(position)].text : std::string();
    }
    int32_t lineTag(int32_t position) const override {
        return valid(position) ? lines[static_cast<size_t>(position)].tag : 0;
    }
    int32_t lineCount() const override { return static_cast<int32_t>(lines.size()); }
    int32_t selection() const override { return selected; }
    void setSelection(int32_t position) override {
        if (position == -1 || valid(position)) selected = position;
    }
    int32_t topLine() const override { return top; }
    void setTopLine(int32_t position) override {
        if (valid(position)) top = position;
    }
    int32_t firstLineBottom() const override { return lineHeight; }

    // What a user does: select a line (the binding then tells the view).
    void userSelects(int32_t position, int32_t newTop = -1) {
        selected = position;
        if (newTop >= 0) top = newTop;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const FakeLine& line : lines) out.push_back(line.text);
        return out;
    }
    // Position of the first line whose text starts with `prefix`, or -1.
    int32_t find(std::string_view prefix) const {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text.rfind(prefix, 0) == 0) return static_cast<int32_t>(i);
        }
        return -1;
    }

    PaneRect rect;
    std::vector<FakeLine> lines;
    std::string caption;
    int32_t selected = -1;
    int32_t top = 0;
    int32_t reportFont = 0;  // 0: the form's font
    int32_t tabStop = 0;
    int repaints = 0;
    // Lines to take before one fails (-1: all); shared by the host's panes.
    int32_t* linesBeforeShortage = nullptr;

private:
    bool valid(int32_t position) const { return position >= 0 && position < lineCount(); }
    void takeMemory() {
        if (linesBeforeShortage == nullptr || *linesBeforeShortage < 0) return;
        if ((*linesBeforeShortage)-- == 0) throw std::bad_alloc();
    }
};

class FakeHost final : public ViewHost {
public:
    ListPane& createPane(PaneId id, const PaneRect& rect) override {
        ++created[id];
        auto& slot = panes[id];
        slot = std::make_unique<FakePane>(rect);
        slot->linesBeforeShortage = &linesBeforeShortage;
        return *slot;
    }
    void destroyPane(PaneId id) override { panes.erase(id); }
    int32_t clientWidth() const override { return width; }
    int32_t clientHeight() const override { return height; }
    void setWindowTitle(std::string_view t) override { title = std::string(t); }
    void repaintWindow() override {}
    void showProgress() override { progressShown = true; }
    void setProgress(int32_t position) override { progress.push_back(position); }
    void setProgressActivity(int64_t bytesRead) override { activity.push_back(bytesRead); }
    void hideProgress() override { progressShown = false; }
    void setWaitCursor(bool on) override { waitDepth += on ? 1 : -1; }
    void resetDocument() override { ++documentResets; }
    void storeFontSize(int32_t tenths) override { storedFont = tenths; }
    void chartChanged() override { ++chartChanges; }
    std::optional<DayRange> askDateRange(const DayRange& shown, const DayRange& bounds) override {
        askedRange = shown;
        askedBounds = bounds;
        return dateRangeAnswer;
    }
    std::optional<std::string> askFilterPattern() override { return patternAnswer; }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }

    // The pane of that id; fails the test when it does not exist.
    FakePane& pane(PaneId id) { return *panes.at(id); }
    bool has(PaneId id) const { return panes.count(id) != 0; }

    std::map<PaneId, std::unique_ptr<FakePane>> panes;
    std::map<PaneId, int> created;
    int32_t width = 800;
    int32_t height = 600;
    std::string title;
    bool progressShown = false;
    std::vector<int32_t> progress;
    std::vector<int64_t> activity;  // bytes read, for a stream
    int waitDepth = 0;
    int documentResets = 0;
    int32_t storedFont = 0;
    int chartChanges = 0;
    // What the dialogs answer (nullopt: cancelled), what they were shown, and
    // the messages the view gave.
    std::optional<DayRange> dateRangeAnswer;
    std::optional<std::string> patternAnswer;
    DayRange askedRange, askedBounds;
    std::vector<std::string> messages;
    int32_t linesBeforeShortage = -1;
};
