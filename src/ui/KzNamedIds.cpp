#include "ui/KzNamedIds.h"

namespace kzui {

namespace {

// Ids follow the layouts' order: title bar, left area (tag tabs 65548-65563),
// tiles, page bar with its gap marks (65580-65588), right area, then the
// download window and the dialogs.
const soui::NamedIdEntry kTable[] = {
    {"_name_start", 65535},
    {"top_tools", 65536},
    {"kz_face", 65537},
    {"kz_name", 65538},
    {"kz_note", 65539},
    {"btn_close", 65540},
    {"btn_max", 65541},
    {"btn_restore", 65542},
    {"btn_min", 65543},
    {"bottom_left", 65544},
    {"cbx_first", 65545},
    {"cbx_second", 65546},
    {"tag_page", 65547},
    {"tag_pagea", 65548},
    {"tag_pageb", 65549},
    {"tag_pagec", 65550},
    {"tag_paged", 65551},
    {"tag_pagee", 65552},
    {"tag_pagef", 65553},
    {"tag_pageg", 65554},
    {"tag_pageh", 65555},
    {"tag_pagei", 65556},
    {"tag_pagej", 65557},
    {"tag_pagek", 65558},
    {"tag_pagel", 65559},
    {"tag_pagem", 65560},
    {"tag_pagen", 65561},
    {"tag_pageo", 65562},
    {"tag_pagep", 65563},
    {"cbx_third", 65564},
    {"edit_search", 65565},
    {"left_search", 65566},
    {"mod_titleview", 65567},
    {"tilewnd_main", 65568},
    {"tool_first", 65569},
    {"mod_pic_first", 65570},
    {"tool_mod", 65571},
    {"mod_pic", 65572},
    {"text_modname", 65573},
    {"btn_turnoff", 65574},
    {"btn_turnon", 65575},
    {"text_count", 65576},
    {"text_score", 65577},
    {"text_size", 65578},
    {"wnd_page", 65579},
    {"btn_page1", 65580},
    {"btn_page2", 65581},
    {"ect_front", 65582},
    {"btn_page3", 65583},
    {"btn_page4", 65584},
    {"btn_page5", 65585},
    {"btn_page6", 65586},
    {"ect_back", 65587},
    {"btn_page7", 65588},
    {"bottom_right", 65589},
    {"join_qqgroup", 65590},
    {"btn_downloadfile", 65591},
    {"btn_clear", 65592},
    {"edit_search2", 65593},
    {"right_search", 65594},
    {"cbx_right_first", 65595},
    {"cbx_right_second", 65596},
    {"cbx_right_third", 65597},
    {"lv_selected", 65598},
    {"listview_wnd", 65599},
    {"mod_btn_start", 65600},
    {"mod_btn_help", 65601},
    {"mod_btn_state", 65602},
    {"title_download", 65603},
    {"btn_download_close", 65604},
    {"text_progress", 65605},
    {"prog_download", 65606},
    {"btn_cancel", 65607},
    {"wnd_title", 65608},
    {"text_warning", 65609},
    {"btn_sure", 65610},
    {"text_login_tip", 65611},
    {"wke_login", 65612},
    // The support panel's QR code and thank-you line, filled from the settings;
    // the panel and the lines that go with each setting, hidden when it is unset.
    {"img_qrcode", 65613},
    {"text_thanks", 65614},
    {"wnd_support", 65615},
    {"text_qrcode", 65616},
    {"text_group_label", 65617},
    {"text_group_hint", 65618},
    // The caption's entries to the settings and to the patches put in place.
    {"btn_mypatches", 65619},
    {"btn_settings", 65620},
    // The page area's word on what it waits for, its retry, and the list panel's note.
    {"text_pagenote", 65621},
    {"text_pagestate", 65622},
    {"btn_retry", 65623},
    {"text_listnote", 65624},
    // Offered when the service cannot be reached: its address may be wrong.
    {"btn_setserver", 65625},
    // The download window's bytes done, total and speed.
    {"text_bytes", 65626},
    // The packages in flight, each with its percentage.
    {"text_flight", 65627},
};

}  // namespace

const soui::NamedIdEntry* NamedIdTable() { return kTable; }

size_t NamedIdCount() { return sizeof(kTable) / sizeof(kTable[0]); }

}  // namespace kzui
