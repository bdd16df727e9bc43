#include "desktop/mixer/DesktopMixerWorkspace.h"

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::desktop
{

void DesktopMixerWorkspace::setAuditionEngine(audio::PadAuditionEngine* engine)
{
    auditionEngine = engine;
    if (engine == nullptr)
        meters = {};
    applyMeterTimerRule();
    refreshMixerValues();
}

void DesktopMixerWorkspace::applyMeterTimerRule()
{
    if (auditionEngine != nullptr && isVisible())
        startTimerHz(24);
    else
        stopTimer();
}

void DesktopMixerWorkspace::timerCallback()
{
    if (auditionEngine != nullptr)
        meters = auditionEngine->currentMixerMeters();
}

} // namespace nolk::desktop
