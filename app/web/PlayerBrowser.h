#pragma once

#include "HVBrowserFrame.h"
#include "NotifySound.h"

// The hidden page that plays the notification sounds through an audio
// element; one per process. While it exists it is the sounds' player.
class PlayerBrowser : public HVBrowserFrame, public NotifyPlayer
{
    Q_OBJECT

public:
    // The instance, made with parent on the first call.
    static PlayerBrowser* createInstance(QWidget* parent);
    static PlayerBrowser* instance();

    explicit PlayerBrowser(QWidget* parent = nullptr);
    ~PlayerBrowser() override;

    // Plays a local sound file; a later call replaces a running sound. The
    // sound starts once the page has loaded.
    void playMessage(const QString& path) override;
    // Between the page's play start and play end.
    bool isPlaying() const override { return m_playing; }

    static QString pagePath();

public slots:
    void doReload() override;

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;
    void onBrowserCreated() override;

private:
    bool m_playing = false;
};
