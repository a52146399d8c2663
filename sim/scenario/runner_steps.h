// How the scenario runner plays each command in a running game: its own
// part, shared by the runner's files only.
#pragma once

#include "scenario/runner.h"

#include <cstdint>
#include <filesystem>
#include <string>

struct RunWatch;

struct RunSteps {
    const Scenario& scenario;
    const RunOptions& options;
    Sim& sim;
    RunWatch& watch;
    RunResult& result;
    std::filesystem::path out_dir; // empty: no files are kept
    std::size_t command = 0;

    std::uint32_t elapsed() const;
    void say(const std::string& text);
    void fail(const Command& line, const std::string& message);
    void check_signal() const;

    // Around every frame, however it is run (a hold, a wait, a wait until):
    // a signal or the cap stops the run before it, a failed game after it;
    // then the frame is watched.
    void before_frame();
    void after_frame();
    void key_note(int key, bool down);
    void set_key(int key, bool down);
    int entity(const EntityRef& ref);
    std::string entity_words(const EntityRef& ref);
    void wait_until(const Command& line);
    void expect(const Command& line);

    // The timeline names the picture only: which files could be made (a PNG
    // needs a converter) is no part of what happened in the game.
    void picture(const Command& line);
    void execute(const Command& line);

    // False when the line stopped the run.
    bool run_line(const Command& line);
};
