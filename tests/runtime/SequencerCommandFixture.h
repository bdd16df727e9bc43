/*
 * Bundles a session, a sequencer double and a callback log for tests of sequencer commands. The
 * listener is attached for the fixture's whole life, so the log also holds what a test's own
 * preparation triggers. The engine is not handed to the session here.
 */
#pragma once

#include "FakeSequencerEngine.h"
#include "RecordingSessionListener.h"
#include "SessionInTemporaryLibrary.h"
#include "runtime/ProjectSession.h"

#include <algorithm>
#include <string>
#include <vector>

namespace nolk::runtime::test
{

// A session with a sequencer double, and a log of what the listeners heard.
struct SequencerCommandFixture
{
    SequencerCommandFixture() { session.addListener(listener); }
    ~SequencerCommandFixture() { session.removeListener(listener); }

    // Matches whole entries, which works because the listener is created without a prefix.
    int sequencerMarks() const { return static_cast<int>(std::count(log.begin(), log.end(), "sequencer")); }

    sequencer::SequencerPatternEngine& patterns() { return engine.patterns; }
    sequencer::SequencerSequenceEngine& sequences() { return engine.sequences; }

    // Has to stay first: the session reference below is bound from it.
    SessionInTemporaryLibrary fixture;
    ProjectSession& session { *fixture.session };
    FakeSequencerEngine engine;
    std::vector<std::string> log;
    RecordingSessionListener listener { log };
};

} // namespace nolk::runtime::test
