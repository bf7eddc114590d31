#pragma once
// Driving the project's programs from outside, as a user or a screen reader would.
#include "uia/actions.h"
#include "uia/capture.h"
#include "uia/error.h"
#include "uia/files.h"
#include "uia/png.h"
#include "uia/process.h"
#include "uia/process_stats.h"
#include "uia/top_windows.h"
#include "uia/window_view.h"
