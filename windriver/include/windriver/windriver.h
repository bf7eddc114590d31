#pragma once
// Driving the project's programs from outside, as a user or a screen reader would.
#include "windriver/actions.h"
#include "windriver/capture.h"
#include "windriver/error.h"
#include "windriver/files.h"
#include "windriver/png.h"
#include "windriver/process.h"
#include "windriver/process_stats.h"
#include "windriver/top_windows.h"
#include "windriver/window_view.h"
