#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "velreader/frame/CMainFrame.h"

// The reader's window on files of its own (bookrack and settings in a
// temporary folder), shown at 1000 × 700, without update check or hot key.
class ReaderFrameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        startFrame();
    }

    // Closes the window, if one is open, and opens it again on the same files.
    void startFrame() {
        m_frame.reset();
        CMainFrame::Options options;
        options.rackPath = m_dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = m_dir.filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        m_frame = std::make_unique<CMainFrame>(options);
        m_frame->resize(1000, 700);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CMainFrame> m_frame;
};
