// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DeleteDialog.h"

#include "common/AppDialog.h"

int TfmDeleteDialog::ShowDeleteDialog(std::int64_t, const std::vector<std::string>&, QWidget*)
{
    TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, "Deleting is not available yet.", {"OK"}, 1, false);
    return kDialogClosedResult;
}
