// Test programs without windows: the core set plus GoogleTest.
#pragma once

#include "CorePch.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
