#include <gtest/gtest.h>

#include "TestHost.h"

namespace quorvel::testing {
namespace {

}  // namespace
}  // namespace quorvel::testing
