#pragma once
// Everything a program written against the runtime uses.
#include "rt/error.h"
#include "rt/events.h"
#include "rt/files.h"
#include "rt/keyed_list.h"
#include "rt/message_box.h"
#include "rt/program.h"
#include "rt/records.h"
#include "rt/strings.h"
#include "rt/threads.h"
#include "rt/types.h"
#include "rt/window.h"
