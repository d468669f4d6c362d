/*
 * Checks the class name and message of the exception that Abort raises.
 */
#include "platform/System.h"

#include <gtest/gtest.h>

TEST(System, ExceptionCarriesMessageAndClass) {
  try {
    Abort();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EAbort");
    EXPECT_EQ(e.Message(), "Operation aborted");
  }
}
