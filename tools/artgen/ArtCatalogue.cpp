/*
 * Maps each output file name to a painter that builds its picture on demand, so a caller asks
 * contains and then render by name. The constructor fills the map once with lambdas that forward
 * to BrandArt, PanelArt and GlyphArt. It then adds the theme icons in a loop. No picture is
 * painted until render is called, and each call to render paints it afresh.
 */
#include "ArtCatalogue.h"

#include "BrandArt.h"
#include "GlyphArt.h"
#include "PanelArt.h"

// Builds the whole table up front. Because painters is a std::map, each name holds one painter,
// and assigning to a name that already exists replaces its painter. The loop at the end adds six
// names, from theme_icon_16.png to theme_icon_256.png. Each lambda captures its side by value, so
// it paints the icon at its own size.
ArtCatalogue::ArtCatalogue()
{
    using Key = GlyphArt::ToolbarKey;
    // Brace-assigning replaces the map's whole contents. Names are matched exactly and
    // case-sensitively, so a name with an upper-case extension is found only under that spelling.
    painters = {
        {"icon.png", [] { return BrandArt::icon(); }},
        {"brivano_logo.png", [] { return BrandArt::logo(); }},
        {"loading.png", [] { return BrandArt::spinner(); }},
        {"background.png", [] { return BrandArt::background(); }},
        {"about_dialog_bg.png", [] { return BrandArt::aboutBackground(); }},
        // Sizes are those of the windows at scale 1. The main window and the
        // preview confirmation keep their controls inside their 30-unit outer
        // margins. The password dialog's close button stands 21 units from the
        // top and right (the About box shares the picture); the feedback form's
        // heading and close button start at its top and its fields 24 px in.
        {"bg_dialog.png", [] { return PanelArt::dialog({600, 574}, 30); }},
        {"bg_dialog_ps.png", [] { return PanelArt::dialog({600, 404}, 12); }},
        {"preview_confirm_bg.png", [] { return PanelArt::dialog({600, 315}, 30); }},
        {"feeback_dailog_bg.PNG", [] { return PanelArt::dialog({480, 655}, 8); }},
        {"bg_dialog_apps_list.png", [] { return PanelArt::appList(); }},
        {"ic_delete.png", [] { return GlyphArt::closeButton(false); }},
        {"ic_delete_left.png", [] { return GlyphArt::closeButton(true); }},
        {"ic_menu.png", [] { return GlyphArt::menuButton(false); }},
        {"ic_menu_left.png", [] { return GlyphArt::menuButton(true); }},
        {"ic_question.png", [] { return GlyphArt::helpButton(false); }},
        {"ic_question_left.png", [] { return GlyphArt::helpButton(true); }},
        {"ic_down_arrow_normal.png", [] { return GlyphArt::arrowButton(false, false); }},
        {"ic_down_arrow_focus.png", [] { return GlyphArt::arrowButton(false, true); }},
        {"ic_up_arrow_normal.png", [] { return GlyphArt::arrowButton(true, false); }},
        {"ic_up_arrow_focus.png", [] { return GlyphArt::arrowButton(true, true); }},
        {"ic_radio_btn_none.png", [] { return GlyphArt::radio(false); }},
        {"ic_radio_btn_focus.png", [] { return GlyphArt::radio(true); }},
        {"ic_screen_normal.png", [] { return GlyphArt::screenIcon(false); }},
        {"ic_screen_focused.png", [] { return GlyphArt::screenIcon(true); }},
        {"ic_app_normal.png", [] { return GlyphArt::appIcon(false); }},
        {"ic_app_focused.png", [] { return GlyphArt::appIcon(true); }},
        {"min_normal.png", [] { return GlyphArt::minimiseButton(false, 32); }},
        {"min_pressed.png", [] { return GlyphArt::minimiseButton(true, 32); }},
        {"min.png", [] { return GlyphArt::minimiseButton(false, 24); }},
        {"menu_normal.png", [] { return GlyphArt::sizeButton(false); }},
        {"menu_fullscreen.png", [] { return GlyphArt::sizeButton(true); }},
        {"icon_arrow_left.png", [] { return GlyphArt::sideTab(); }},
        {"icon_arrow_right.png", [] { return GlyphArt::toolbarButton(Key::Collapse, false); }},
        {"icon_arrow_right_pressed.png", [] { return GlyphArt::toolbarButton(Key::Collapse, true); }},
        {"icon_home_right_panel.png", [] { return GlyphArt::toolbarButton(Key::Home, false); }},
        {"icon_home_right_panel_pressed.png", [] { return GlyphArt::toolbarButton(Key::Home, true); }},
        {"icon_right_panel_back.png", [] { return GlyphArt::toolbarButton(Key::Back, false); }},
        {"icon_right_panel_back_pressed.png", [] { return GlyphArt::toolbarButton(Key::Back, true); }},
    };
    // The icon at the sizes of the desktop's icon theme, for the installed program.
    for (int side : {16, 32, 48, 64, 128, 256})
        painters[QStringLiteral("theme_icon_%1.png").arg(side)] = [side] { return BrandArt::icon(side); };
}

// A std::map holds at most one entry per key, so count is 0 or 1 and this is true only for a
// registered name.
bool ArtCatalogue::contains(const QString &name) const
{
    return painters.count(name) != 0;
}

// Looks the name up once and runs its painter.
QImage ArtCatalogue::render(const QString &name) const
{
    const auto it = painters.find(name);
    // An unknown name yields a null QImage rather than an error, so callers can check isNull.
    return it == painters.end() ? QImage() : it->second();
}
