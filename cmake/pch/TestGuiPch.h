// Test programs with windows: the window set plus GoogleTest.
#pragma once

#include "GuiPch.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
