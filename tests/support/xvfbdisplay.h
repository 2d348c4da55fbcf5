#pragma once

#include "fixtureprocess.h"

#include <QObject>
#include <QProcessEnvironment>

// A private X server (Xvfb, 1280x1024x24, no TCP) on a free display, for
// end-to-end tests that need real windows. It ends with this object, and
// also when the test process dies.
class XvfbDisplay : public QObject
{
    Q_OBJECT
public:
    explicit XvfbDisplay(QObject* parent = nullptr);
    ~XvfbDisplay() override;

    // Waits until the server accepts clients; on false, errorString() says why.
    bool start();
    void stop();

    QString display() const { return m_display; } // ":N"
    // The test's environment with DISPLAY set and the xcb platform, for child processes.
    QProcessEnvironment processEnvironment() const;
    QString errorString() const { return m_xvfb.errorString(); }

private:
    FixtureProcess m_xvfb;
    QString m_display;
};
