#pragma once
// The surface tests' application object lives in TestApp.cpp; waiting on its
// loop and the runtime folder are the helpers the guard tests use too.
#include "common/testing/TestSupport.h"
