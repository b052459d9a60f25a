/*
 * Draws one page of tools as tiles and turns clicks on them into callbacks to the owner. getView()
 * fills an item from the CAppData record of its id and stores the position in the picture and both
 * buttons; the click handlers read that position back and check it against m_ids. Turning a tool
 * on or off updates m_selected and notifies the view first, then tells the owner. Picture clicks
 * take another path, through an event filter on the item window and a queued call.
 */
#include "mainwnd/CKZAdapterTileView.h"

#include <QMouseEvent>
#include <QObject>
#include <QStringList>
#include <QtMath>
#include <functional>

#include "state/CAppData.h"
#include "mainwnd/ItemTemplate.h"
#include "mainwnd/ToolItemTexts.h"
#include "toolkit/qt/SImageButton.h"
#include "toolkit/qt/SImageWnd.h"
#include "toolkit/qt/SWindow.h"

using namespace soui;

namespace {

// Tells of a left click released on a watched item window. The picture takes
// no clicks itself: the item holds the press, so the release comes here.
class ClickReleaseFilter : public QObject {
public:
    using Handler = std::function<void(SWindow& item, const QPoint& pos)>;
    explicit ClickReleaseFilter(Handler handler) : m_handler(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* item = dynamic_cast<SWindow*>(watched);
        if (item && mouse->button() == Qt::LeftButton) m_handler(*item, mouse->position().toPoint());
        // False lets the item go on to handle the release itself; the filter just listens.
        return false;
    }

private:
    Handler m_handler;
};

}  // namespace

CKZAdapterTileView::CKZAdapterTileView(IModTileViewCallback* callback)
    : m_pCallback(callback),
      m_pPictureClicks(std::make_unique<ClickReleaseFilter>(
          [this](SWindow& item, const QPoint& pos) { OnItemClickReleased(item, pos); })) {}

// Defined here because the header merely declares QObject, and deleting m_pPictureClicks needs the
// complete type.
CKZAdapterTileView::~CKZAdapterTileView() = default;

void CKZAdapterTileView::OnItemClickReleased(SWindow& item, const QPoint& pos) {
    auto* pic = item.FindChildByName2<SImageWnd>("mod_pic");
    // `pos` is in the item's coordinates and rect() starts at 0,0, so it is mapped first: with the
    // picture at 10,20 in the item, a release at 15,50 becomes 5,30.
    if (!pic || !pic->IsVisible(true) || !pic->rect().contains(pic->mapFrom(&item, pos))) return;
    const uintptr_t index = pic->GetUserData();
    if (index >= m_ids.size()) return;
    // After the click: the owner opens a modal window, which must not start
    // inside the item's own mouse handling. The tile may be gone by then.
    const int32_t id = m_ids[index];
    // The filter is the context object, so a call still queued when the adapter is destroyed is
    // dropped and `this` stays valid inside it.
    QMetaObject::invokeMethod(
        m_pPictureClicks.get(),
        [this, id] {
            // The id is looked up afresh, as the page may have changed since the click: the owner
            // gets the tile's present position, or no call when the id is gone.
            for (size_t i = 0; i < m_ids.size(); ++i)
                if (m_ids[i] == id && m_pCallback) return m_pCallback->OnTilePicture(static_cast<int>(i));
        },
        Qt::QueuedConnection);
}

void CKZAdapterTileView::SetTools(std::vector<ToolInfo> tools) {
    for (const ToolInfo& tool : tools) m_ids.push_back(tool.toolInfoId);
    notifyDataSetChanged();
}

void CKZAdapterTileView::Deselect(int32_t id) {
    m_selected.erase(id);
    notifyDataSetChanged();
}

void CKZAdapterTileView::getView(int position, SWindow* pItem, const pugi::xml_node& xmlTemplate) {
    if (!pItem) return;
    BuildItemFromTemplate(*pItem, xmlTemplate);
    if (position < 0 || position >= getCount()) return;
    const int32_t id = m_ids[static_cast<size_t>(position)];
    CAppData& app = CAppData::GetInstance();
    auto found = app.m_mapTileTools.find(id);
    // Id 0 passes without a record, since the promotion tile takes nothing from the catalogue.
    if (found == app.m_mapTileTools.end() && id != 0) return;

    SWindow* main = pItem->FindChildByName2<SWindow>("tilewnd_main");
    if (!main) return;
    SWindow* first = main->FindChildByName2<SWindow>("tool_first");
    SWindow* mod = main->FindChildByName2<SWindow>("tool_mod");
    if (!first || !mod) return;
    if (id == 0) {
        if (auto* pic = main->FindChildByName2<SImageWnd>("mod_pic_first")) pic->SetAttribute("skin", "skin_bkg");
        first->SetVisible(true);
        mod->SetVisible(false);
        // The promotion tile is named by its own two lines of text.
        QStringList lines;
        for (SWindow* child : first->GetChildWindows())
            if (child->IsClass("text")) lines << child->GetWindowText();
        // value() gives an empty string for a missing line, so a layout with fewer than two texts
        // is no error here.
        pItem->SetAccessibleTexts(lines.value(0), lines.value(1));
        return;
    }
    // Both parts are set each time, so an item that showed the promotion before changes over
    // fully.
    first->SetVisible(false);
    mod->SetVisible(true);

    if (auto* pic = mod->FindChildByName2<SImageWnd>("mod_pic")) {
        if (IBitmapPtr icon = app.m_mapToolIcons.Find(id)) pic->SetImage(std::move(icon));
        // A picture not laid out yet has no size; the last measured one is then kept.
        if (!pic->size().isEmpty()) {
            const qreal ratio = pic->devicePixelRatioF();
            // Rounded up to whole device pixels: 50 wide at a ratio of 1.25 is 62.5, noted as 63.
            m_pictureWidth = qCeil(pic->width() * ratio);
            m_pictureHeight = qCeil(pic->height() * ratio);
        }
        pic->SetUserData(static_cast<uintptr_t>(position));
        pic->setCursor(Qt::PointingHandCursor);
        pItem->installEventFilter(m_pPictureClicks.get());  // once: Qt keeps one entry per filter
    }

    auto* off = mod->FindChildByName2<SImageButton>("btn_turnoff");
    auto* on = mod->FindChildByName2<SImageButton>("btn_turnon");
    if (off) {
        off->SetUserData(static_cast<uintptr_t>(position));
        off->subscribeEvent(EVT_CMD, Subscriber(&CKZAdapterTileView::OnTurnOffClick, this));
    }
    if (on) {
        on->SetUserData(static_cast<uintptr_t>(position));
        on->subscribeEvent(EVT_CMD, Subscriber(&CKZAdapterTileView::OnTurnOnClick, this));
    }
    // Exactly one of the two buttons shows, following m_selected, so a tool turned on earlier is
    // still marked when its page comes back.
    const bool selected = IsSelected(id);
    if (off) off->SetVisible(selected);
    if (on) on->SetVisible(!selected);

    FillToolTexts(*mod, *mod, found->second);
    SetToolAccessibleTexts(*pItem, found->second);
}

int CKZAdapterTileView::ClickedIndex(EventArgs* evt) const {
    auto* button = dynamic_cast<SWindow*>(evt ? evt->sender : nullptr);
    if (!button) return -1;
    uintptr_t index = button->GetUserData();
    // A position left from a longer page can lie past the end of m_ids, hence the check.
    return index < m_ids.size() ? static_cast<int>(index) : -1;
}

bool CKZAdapterTileView::OnTurnOnClick(EventArgs* evt) {
    int index = ClickedIndex(evt);
    if (index < 0) return true;
    m_selected.insert(m_ids[static_cast<size_t>(index)]);
    // Notified before the callback, so the owner already finds the tool selected if it asks
    // IsSelected().
    notifyDataSetChanged();
    if (m_pCallback) m_pCallback->OnTileTurnOn(index);
    return true;
}

bool CKZAdapterTileView::OnTurnOffClick(EventArgs* evt) {
    int index = ClickedIndex(evt);
    if (index < 0) return true;
    Deselect(m_ids[static_cast<size_t>(index)]);
    if (m_pCallback) m_pCallback->OnTileTurnOff(index);
    return true;
}
