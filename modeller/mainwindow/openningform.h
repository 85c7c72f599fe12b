// The splash window shown while the modeller starts: the edition's picture, the version, the
// user's name and company (first edition), the current step and a progress bar.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdint>

class QLabel;
class QProgressBar;
class QvRegistClass;
struct Edition;

class OpenningForm : public QWidget {
    Q_OBJECT
public:
    OpenningForm(const Edition& edition, QvRegistClass& settings);
    ~OpenningForm() override;

    // The splash of this run while it is loaded, else null.
    static OpenningForm* current();

    // Centred on the screen and shown, with the loading text at 0 per cent.
    void showCentred();
    void setLoadStatus(int16_t percent, const QString& text);
    int16_t screenBitsPerPixel() const;

private:
    QLabel* image_;
    QLabel* versionLabel_;
    QLabel* userName_;
    QLabel* companyName_;
    QLabel* loadingInfo_;
    QProgressBar* progressBar_;
};

// Sets the splash's progress and step text and shows them at once; nothing without a splash.
// Events other than input are handled meanwhile, so that a second start is answered while the
// modeller loads.
void Opn_LoadStatus(int16_t percent, const QString& text);

// A picture of the edition: a built-in resource, or a file below the program folder (a null
// picture when there is no program folder or no such file).
QPixmap editionPicture(const char* picture, QvRegistClass& settings);

// The questions on a screen of fewer than 16 bits per pixel; true when the user goes on.
bool confirmLowColourStart(const QString& productTitle);
