/*
 * Defines the program's entry point, which creates the application object and runs it.
 */
#include "desktop/shell/NolkStudioDesktopApplication.h"

START_JUCE_APPLICATION(nolk::desktop::NolkStudioDesktopApplication)
