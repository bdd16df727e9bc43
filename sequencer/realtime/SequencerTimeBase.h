#pragma once

// The sequencer's time base in one include: ticks, signatures, bars, grids and pads.
#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/PadAddress.h"
#include "sequencer/realtime/PatternMetrics.h"
#include "sequencer/realtime/SequencerValueRules.h"
#include "sequencer/realtime/SongTimelineGrid.h"
#include "sequencer/realtime/TickConstants.h"
#include "sequencer/realtime/TimeSignature.h"
#include "sequencer/realtime/TimingDivision.h"
