#include <gtest/gtest.h>
#include "imaging/DibImage.h"
