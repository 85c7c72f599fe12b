/*
 * Passes each request on to Etc_FileForm and returns its result unchanged.
 */
#include "openers.h"

#include "etcfileform.h"

int16_t Etc_XlsFileSelect(QString& fpath) {
    return Etc_FileForm::XlsFileSelect(fpath);
}

int16_t Etc_EtcFileInput(QString& fpath) {
    return Etc_FileForm::EtcFileInput(fpath);
}
