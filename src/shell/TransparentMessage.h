#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The fading notice: one borderless always-on-top window for the whole program. It appears at full
// opacity, settles slightly transparent, and fades out after a pause or once the user works elsewhere.
class TfTransparentMessage : public QWidget
{
    Q_OBJECT

public:
    static constexpr int StartStep = 1;      // opacity lost per TimerStart tick
    static constexpr int SettledAlpha = 210; // TimerStart stops at or below this
    static constexpr int FadeStep = 7;       // opacity lost per TimerAlpha tick

    explicit TfTransparentMessage(QWidget *parent = nullptr);

    // The program's one notice window, created on first use.
    static TfTransparentMessage *Instance();

    void ShowText(const QString &text, bool autoHide);
    QString Text() const;
    int Alpha() const { return FAlpha; }

    QTimer *TimerStart() const { return FTimerStart; }
    QTimer *AutoHide() const { return FAutoHide; }
    QTimer *TimerAlpha() const { return FTimerAlpha; }

public slots:
    // One tick of each timer; the timers call these.
    void TimerStartTimer();
    void AutoHideTimer();
    void TimerAlphaTimer();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void SetAlpha(int alpha);

    int FAlpha = 255;
    QLabel *FText = nullptr;
    QTimer *FTimerStart = nullptr;
    QTimer *FAutoHide = nullptr;
    QTimer *FTimerAlpha = nullptr;
};

// Shows the notice with the text; with autoHide it fades out about 1.5 s later by itself.
TfTransparentMessage *ShowNotice(const QString &text, bool autoHide);
