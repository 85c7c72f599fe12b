// The dialogs of files/ that the lower areas open: declared here without the dialogs, so that
// an area below files/ sees no more of it than this header.
#pragma once

#include <QString>
#include <cstdint>

// The general file dialog (Etc_FileForm) choosing an existing workbook (mode "xls") or naming a
// file to write (mode "etc_i"), as the attribute totals' "参照" and "設定" do: the path chosen
// in fpath; 1 after OK, 0 after Cancel.
int16_t Etc_XlsFileSelect(QString& fpath);
int16_t Etc_EtcFileInput(QString& fpath);
