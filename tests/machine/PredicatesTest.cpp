#include <gtest/gtest.h>
#include "TestHost.h"
