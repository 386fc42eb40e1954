// The headers that most test files include, compiled once into a precompiled header that every
// test program reuses (cmake/MosaloBuildSpeed.cmake): the library's set and a few more. QtTest's
// headers stay out: they read QT_TESTCASE_SOURCEDIR, which Qt defines per test folder, so a
// header holding them would be refused in every folder but the first.
#pragma once

#include "library.h"

#include <QApplication>
#include <QTemporaryDir>
