/*
 * Reads touchpad and wheel scrolling from the X server through XInput 2 and hands it to a callback
 * as SwipeScroll events with gesture phases. After create() and attach(), the socket notifier runs
 * readEvents(), which passes XInput events to dispatch(); raw motion goes on through rawMotion()
 * to send(), and device changes rebuild the list in refreshDevices(). The callback's answer
 * decides in send() whether the device is grabbed, which keeps its events from other clients. A
 * gesture ends by a pause, by its device going or by the tap being disabled, and in each case the
 * grab has to go too.
 */
#include "gestures/x11/X11GestureInput.h"

#include <xcb/xinput.h>

#include <cstring>

namespace vormelo {

using x11::XcbReply;

namespace {

// Properties that only touchpad drivers publish, and those that tell natural scrolling.
constexpr const char* libinputTapping = "libinput Tapping Enabled";
constexpr const char* synapticsEdges = "Synaptics Edges";
constexpr const char* libinputNatural = "libinput Natural Scrolling Enabled";
constexpr const char* synapticsDistance = "Synaptics Scrolling Distance";

// The first item of a device property of the given format, or nothing.
template <typename T>
std::optional<T> firstItem(xcb_connection_t* c, std::uint16_t device, xcb_atom_t property,
                           std::uint8_t format) {
    // Atoms are XCB_ATOM_NONE when they could not be interned.
    if (property == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    xcb_generic_error_t* rawError = nullptr;
    // Asks for one 4-byte word from offset 0, enough for the item sizes used here.
    XcbReply<xcb_input_xi_get_property_reply_t> reply(xcb_input_xi_get_property_reply(
        c, xcb_input_xi_get_property(c, device, 0, property, XCB_ATOM_ANY, 0, 1), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    // A missing property comes back as a valid reply with format 0, so the format check covers
    // that too. The reply's length counts 4-byte words.
    if (!reply || error || reply->format != format || reply->num_items < 1 ||
        reply->length * 4 < sizeof(T)) {
        return std::nullopt;
    }
    T value{};
    std::memcpy(&value, xcb_input_xi_get_property_items(reply.get()), sizeof(T));
    return value;
}

// An atom that could not be interned never matches, whatever the list holds.
bool hasProperty(const std::vector<xcb_atom_t>& properties, xcb_atom_t atom) {
    return atom != XCB_ATOM_NONE &&
           std::find(properties.begin(), properties.end(), atom) != properties.end();
}

// XI_RawMotion and the hierarchy, for every device, on one window.
bool selectEvents(xcb_connection_t* c, xcb_window_t window, std::uint32_t mask) {
    // The request expects the mask bits directly behind the head, whose 1 is the number of mask
    // words.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL, 1}, mask};
    // Waits for the server's verdict. A mask of 0 withdraws an earlier selection.
    return x11::errorCodeOf(c, xcb_input_xi_select_events_checked(c, window, 1, &selection.head)) ==
           0;
}

// Raw motion carries the scrolling; the other three tell that the device list may be out of date.
constexpr std::uint32_t tapEvents =
    XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_HIERARCHY |
    XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED | XCB_INPUT_XI_EVENT_MASK_PROPERTY;

}  // namespace

// Opens a connection of the tap's own and checks that the server can do smooth scrolling. The tap
// returned selects no events until attach() is called.
Result<std::shared_ptr<X11ScrollTap>, TapFailure> X11ScrollTap::create(const std::string& display,
                                                                       TapCallback callback,
                                                                       std::uint64_t key) {
    // For an empty name xcb takes the display from the DISPLAY environment variable.
    auto connection = x11::XcbConnection::open(display.empty() ? nullptr : display.c_str());
    if (!connection) {
        return Failure{TapFailure::tap};
    }
    xcb_connection_t* c = connection->get();
    // The data belongs to the connection's cache and must not be freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (extension == nullptr || !extension->present) {
        return Failure{TapFailure::tap};
    }
    // Smooth scrolling needs XI 2.1; 2.2 is what we announce, as toolkits do.
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    if (!version || error || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        return Failure{TapFailure::tap};
    }
    std::shared_ptr<X11ScrollTap> tap(
        new X11ScrollTap(std::move(*connection), extension->major_opcode, callback, key));
    return tap;
}

X11ScrollTap::X11ScrollTap(x11::XcbConnection connection, std::uint8_t inputOpcode,
                           TapCallback callback, std::uint64_t key)
    : connection_(std::move(connection)),
      inputOpcode_(inputOpcode),
      callback_(callback),
      key_(key) {
    // One timer serves all devices: each touchpad scroll event restarts it, and endGestures() sets
    // it again for gestures that are not quiet long enough yet.
    quietTimer_.setSingleShot(true);
    QObject::connect(&quietTimer_, &QTimer::timeout, this, [this] { endGestures(false, false); });
}

X11ScrollTap::~X11ScrollTap() {
    invalidate();
}

// Starts the flow of events. A repeated call, or one after invalidate(), selects nothing and
// returns what was reached before.
bool X11ScrollTap::attach() {
    if (attached_ || invalidated_) {
        return attached_;
    }
    // Selected before the devices are listed, so a change that happens during the listing still
    // arrives as an event.
    if (!selectEvents(connection_.get(), connection_.root(), tapEvents)) {
        return false;
    }
    refreshDevices();
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_.get()),
                                    QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &X11ScrollTap::readEvents);
    attached_ = true;
    // Replies read while listing the devices may have pulled events into xcb's queue.
    QMetaObject::invokeMethod(this, &X11ScrollTap::readEvents, Qt::QueuedConnection);
    return true;
}

// The gestures are ended while `enabled_` is still true, since endGestures() reports the cancelled
// phase only then. An invalidated tap cannot be enabled again.
void X11ScrollTap::setEnabled(bool enabled) {
    if (!enabled) {
        // Whatever was in progress ends here, so no grab outlives the tap's attention.
        endGestures(true, true);
    }
    enabled_ = enabled && !invalidated_;
}

// A lost connection also counts as disabled, even though `enabled_` itself is untouched.
bool X11ScrollTap::isEnabled() const {
    return enabled_ && attached_ && !invalidated_ && !connection_.broken();
}

bool X11ScrollTap::hasTouchpad() const {
    return std::any_of(devices_.begin(), devices_.end(),
                       [](const x11::ScrollDevice& d) { return d.touchpad; });
}

// Shuts the tap down for good; the destructor calls it as well, so a second call must do nothing.
// Gestures are cancelled first, while the callback may still be told and the connection can still
// release the grab.
void X11ScrollTap::invalidate() {
    if (invalidated_) {
        return;
    }
    endGestures(true, true);
    enabled_ = false;
    invalidated_ = true;
    quietTimer_.stop();
    if (notifier_) {
        notifier_->setEnabled(false);
    }
    // Withdraws the selection made in attach(), unless there is none or no server to tell.
    if (attached_ && !connection_.broken()) {
        selectEvents(connection_.get(), connection_.root(), 0);
    }
}

// The pointer leads into `devices_` and is invalid once that vector is rebuilt or grows, so it
// must not be kept across refreshDevices() or describeDevice().
x11::ScrollDevice* X11ScrollTap::device(std::uint16_t id) {
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [&](const x11::ScrollDevice& d) { return d.id == id; });
    return found == devices_.end() ? nullptr : &*found;
}

// Builds a new device list from the server and then replaces the old one. If the query fails the
// new list is empty, so every device and every stream is dropped. Entries set by describeDevice()
// are lost as well unless the server lists such a device.
void X11ScrollTap::refreshDevices() {
    xcb_connection_t* c = connection_.get();
    const auto atoms =
        x11::internAtoms(c, {libinputTapping, synapticsEdges, libinputNatural, synapticsDistance});
    // Without atoms the list is still built: touchpads are then told by their names alone, and
    // natural scrolling is taken as unknown.
    const std::vector<xcb_atom_t> names = atoms.value_or(std::vector<xcb_atom_t>(4, XCB_ATOM_NONE));

    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
        c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    std::vector<x11::ScrollDevice> found;
    if (reply && !error) {
        for (auto info = xcb_input_xi_query_device_infos_iterator(reply.get()); info.rem;
             xcb_input_xi_device_info_next(&info)) {
            // Master devices repeat what their slaves send, so listing them would count each
            // scroll twice.
            if (info.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) {
                continue;
            }
            x11::ScrollDevice device;
            device.id = info.data->deviceid;
            device.name.assign(
                xcb_input_xi_device_info_name(info.data),
                static_cast<std::size_t>(xcb_input_xi_device_info_name_length(info.data)));
            std::map<std::uint16_t, bool> relative;  // valuator number -> relative mode
            for (auto cls = xcb_input_xi_device_info_classes_iterator(info.data); cls.rem;
                 xcb_input_device_class_next(&cls)) {
                if (cls.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) {
                    const auto* v = reinterpret_cast<const xcb_input_valuator_class_t*>(cls.data);
                    relative[v->number] = v->mode == XCB_INPUT_VALUATOR_MODE_RELATIVE;
                } else if (cls.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) {
                    const auto* s = reinterpret_cast<const xcb_input_scroll_class_t*>(cls.data);
                    x11::ScrollAxis axis;
                    axis.number = s->number;
                    axis.increment = x11::fixedToDouble(s->increment.integral, s->increment.frac);
                    if (s->scroll_type == XCB_INPUT_SCROLL_TYPE_VERTICAL) {
                        device.vertical = axis;
                    } else if (s->scroll_type == XCB_INPUT_SCROLL_TYPE_HORIZONTAL) {
                        device.horizontal = axis;
                    }
                }
            }
            // A device without a scroll axis is left out, and rawMotion() then ignores its events.
            if (!device.vertical && !device.horizontal) {
                continue;
            }
            // Done after all classes are read, because an axis and the valuator that tells its
            // mode are separate classes and may come in either order.
            for (auto* axis : {&device.vertical, &device.horizontal}) {
                if (*axis && relative.count((*axis)->number)) {
                    (*axis)->relative = relative[(*axis)->number];
                }
            }
            found.push_back(std::move(device));
        }
    }
    for (x11::ScrollDevice& device : found) {
        std::vector<xcb_atom_t> properties;
        XcbReply<xcb_input_xi_list_properties_reply_t> list(xcb_input_xi_list_properties_reply(
            c, xcb_input_xi_list_properties(c, device.id), nullptr));
        if (list) {
            const xcb_atom_t* atomsOf = xcb_input_xi_list_properties_properties(list.get());
            properties.assign(atomsOf,
                              atomsOf + xcb_input_xi_list_properties_properties_length(list.get()));
        }
        // Either driver's property marks a touchpad; failing both, the name decides.
        device.touchpad = x11::looksLikeTouchpad(
            device.name, hasProperty(properties, names[0]) || hasProperty(properties, names[1]));
        // libinput publishes a byte flag, Synaptics 32-bit distances of which the first is read.
        // The formats 8 and 32 must match, or firstItem() returns nothing.
        const auto libinputFlag = hasProperty(properties, names[2])
                                      ? firstItem<std::uint8_t>(c, device.id, names[2], 8)
                                      : std::nullopt;
        const auto distance = hasProperty(properties, names[3])
                                  ? firstItem<std::int32_t>(c, device.id, names[3], 32)
                                  : std::nullopt;
        device.natural = x11::naturalScrolling(libinputFlag, distance);
        // Keep where absolute axes stood.
        if (const x11::ScrollDevice* old = this->device(device.id)) {
            // Without the old position the next event of an absolute axis would only set a new
            // base, and its scroll would be lost: with 1000 remembered, 970 means -30, without it
            // nothing.
            if (device.vertical && old->vertical) {
                device.vertical->lastValue = old->vertical->lastValue;
            }
            if (device.horizontal && old->horizontal) {
                device.horizontal->lastValue = old->horizontal->lastValue;
            }
        }
    }
    // Must follow the loop above, which looks up old positions in `devices_`, and precede the one
    // below, which needs the new list.
    devices_ = std::move(found);
    // A gesture of a device that went is over.
    for (auto it = streams_.begin(); it != streams_.end();) {
        if (device(it->first) == nullptr) {
            it = streams_.erase(it);
        } else {
            ++it;
        }
    }
}

// Empties xcb's queue completely: the notifier reports only new data on the socket, so an event
// left in the queue could wait there until the next one arrives.
void X11ScrollTap::readEvents() {
    if (invalidated_) {
        return;
    }
    xcb_connection_t* c = connection_.get();
    while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
        XcbReply<xcb_generic_event_t> event(raw);
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
            // Other extensions send generic events too, with event types numbered on their own, so
            // the opcode has to match first.
            if (generic->extension == inputOpcode_) {
                dispatch(generic);
            }
        }
        // The callback may have invalidated the tap during dispatch().
        if (invalidated_) {
            return;
        }
    }
    // A closed socket stays readable, so the notifier would otherwise fire again and again.
    if (connection_.broken() && notifier_) {
        // The controller sees the tap disabled and replaces it on its next retry.
        notifier_->setEnabled(false);
        endGestures(true, true);
    }
}

// Adds a device or replaces the one with the same id. The description holds until the next
// refreshDevices().
void X11ScrollTap::describeDevice(x11::ScrollDevice description) {
    if (x11::ScrollDevice* known = device(description.id)) {
        *known = std::move(description);
    } else {
        devices_.push_back(std::move(description));
    }
}

// Device changes are handled even while the tap is disabled, so the list is current when it is
// enabled again; only scrolling depends on `enabled_`.
void X11ScrollTap::dispatch(const xcb_ge_generic_event_t* event) {
    if (invalidated_) {
        return;
    }
    switch (event->event_type) {
        case XCB_INPUT_RAW_MOTION:
            if (enabled_) {
                rawMotion(reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event));
            }
            break;
        case XCB_INPUT_DEVICE_CHANGED:
            // A master device takes on the classes of whichever slave moved it last; only a
            // device that changed its own classes matters.
            if (reinterpret_cast<const xcb_input_device_changed_event_t*>(event)->reason !=
                XCB_INPUT_CHANGE_REASON_DEVICE_CHANGE) {
                break;
            }
            [[fallthrough]];
        case XCB_INPUT_PROPERTY:  // natural scrolling switched in the settings, say
        case XCB_INPUT_HIERARCHY: {
            // A device that went mid-gesture cancels its gesture (and frees its grab) first.
            std::vector<std::uint16_t> before;
            for (const auto& d : devices_) {
                before.push_back(d.id);
            }
            // refreshDevices() drops the vanished device together with its stream, so
            // endGestures() could no longer report its end. This copy keeps what is needed to send
            // the cancellation from here.
            const std::vector<x11::ScrollDevice> old = devices_;
            refreshDevices();
            for (std::uint16_t id : before) {
                if (device(id) == nullptr) {
                    if (grabbed_ == id) {
                        // Comes before the cancellation is sent, so the device is free by the time
                        // the callback hears of it.
                        ungrab();  // usually gone with the device already; an error is harmless
                    }
                    for (const auto& d : old) {
                        if (d.id == id && enabled_) {
                            x11::ScrollDevice gone = d;
                            send(gone, x11::swipeScrollFrom({}, scroll_phase::cancelled,
                                                            gone.touchpad, 0, gone.natural));
                        }
                    }
                }
            }
            // Called last, so that a handler asking hasTouchpad() gets the answer for the new
            // list.
            if (onDevicesChanged) {
                onDevicesChanged();
            }
            break;
        }
        default:
            break;
    }
}

// Turns one raw event into scroll events for the callback: none for plain pointer motion, one for
// a wheel, and one per phase for a touchpad.
void X11ScrollTap::rawMotion(const xcb_input_raw_button_press_event_t* event) {
    x11::ScrollDevice* source = device(event->deviceid);
    if (source == nullptr) {
        return;  // a master device's copy, or a device that does not scroll
    }
    const int maskLength = xcb_input_raw_button_press_valuator_mask_length(event);
    const int valueCount = xcb_input_raw_button_press_axisvalues_length(event);
    // The mask and both value lists must fit in the length the event declares (32 bytes plus
    // `length` words, with xcb's full sequence number inserted after the first 32).
    const std::size_t declared = 36 + 4 * static_cast<std::size_t>(event->length);
    // Each set mask bit stands for two 8-byte values. Two valuators in one mask word need 36 + 4 +
    // 32 = 72 bytes, which is just what a declared length of 9 words gives.
    const std::size_t needed =
        sizeof(*event) + 4 * static_cast<std::size_t>(maskLength) +
        2 * sizeof(xcb_input_fp3232_t) * static_cast<std::size_t>(valueCount);
    if (maskLength < 0 || valueCount < 0 || needed > declared) {
        return;
    }
    const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(event);
    // The first of the two lists; the raw values behind it matter only for the size above.
    const xcb_input_fp3232_t* fixed = xcb_input_raw_button_press_axisvalues(event);
    std::vector<double> values;
    for (int i = 0; i < valueCount; ++i) {
        values.push_back(x11::fixedToDouble(fixed[i].integral, fixed[i].frac));
    }
    // Also stores the new position in the device for absolute axes, so each event may be passed
    // through here only once.
    const auto delta = scrollDelta(
        *source, x11::decodeValuators({mask, static_cast<std::size_t>(maskLength)}, values));
    if (!delta) {
        return;  // pointer motion only
    }
    if (!source->touchpad) {
        // A wheel: not precise, no phase.
        send(*source, x11::swipeScrollFrom(*delta, 0, false, 0, source->natural));
        return;
    }
    Stream& stream = streams_[source->id];
    // Two clocks are in use: the server's time stamps decide whether events belong together, while
    // the local arrival time tells endGestures() when the stream has gone quiet.
    stream.lastArrival = std::chrono::steady_clock::now();
    const auto phases = stream.phases.phasesFor(event->time);
    // Asked once per event, so that all its phases carry the same modifiers.
    const std::uint16_t held = modifiers();
    for (std::size_t i = 0; i < phases.size(); ++i) {
        // After an unnoticed pause the phases are `ended` and `began`. Only the last one gets the
        // movement, so it counts for the new gesture and is not added twice.
        const bool last = i + 1 == phases.size();
        send(*source, x11::swipeScrollFrom(last ? *delta : x11::ScrollDelta{}, phases[i], true,
                                           held, source->natural));
    }
    quietTimer_.start(ScrollPhaseTracker::defaultQuietTime);
}

// Ends gestures that have been quiet for the quiet time, or with `all` every one at once.
// `cancelled` chooses the phase reported.
void X11ScrollTap::endGestures(bool all, bool cancelled) {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> nextEnd;
    for (auto& [id, stream] : streams_) {
        if (!stream.phases.inGesture()) {
            continue;
        }
        const auto quietAt = stream.lastArrival + ScrollPhaseTracker::defaultQuietTime;
        // Not due yet, because the timer fired early or another device scrolled later; the
        // earliest such end sets the timer again below.
        if (!all && quietAt > now) {
            nextEnd = nextEnd ? std::min(*nextEnd, quietAt) : quietAt;
            continue;
        }
        const auto phase = stream.phases.end(cancelled);
        x11::ScrollDevice* source = device(id);
        // With the device gone or the tap disabled nobody is told, but the stream has still been
        // ended.
        if (phase && source && enabled_) {
            send(*source, x11::swipeScrollFrom({}, *phase, true, 0, source->natural));
        }
        // send() has normally released the grab on the ending phase; this covers the case where
        // nothing was sent.
        if (grabbed_ == id) {
            ungrab();
        }
    }
    // Also frees a grab whose stream had no gesture in progress.
    if (all) {
        ungrab();
    }
    if (nextEnd) {
        // The cast drops fractions, so 7.6 ms left would become 7 and fire too soon; the extra
        // millisecond makes it 8.
        quietTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(*nextEnd - now) +
                          std::chrono::milliseconds(1));
    }
}

// Hands one event to the callback and lets its answer steer the grab: wanted events take or keep
// it, while a refusal or an ending phase releases it.
void X11ScrollTap::send(x11::ScrollDevice& source, const SwipeScroll& scroll) {
    const bool swallow = callback_(key_, {TapEvent::Type::scroll, scroll});
    // A wheel has no phases and so no end at which a grab could be released; it is never grabbed.
    if (!source.touchpad) {
        return;
    }
    if (swallow && !scroll_phase::isEnding(scroll.phase)) {
        grab(source.id);
    } else if (!swallow || scroll_phase::isEnding(scroll.phase)) {
        if (grabbed_ == source.id) {
            ungrab();
        }
    }
}

void X11ScrollTap::grab(std::uint16_t id) {
    // Called for every swallowed event of a gesture, so a grab already held must cost no round
    // trip.
    if (grabbed_ == id || connection_.broken()) {
        return;
    }
    // `grabbed_` has room for one device, so an older grab has to go before its id is overwritten.
    ungrab();
    xcb_connection_t* c = connection_.get();
    // Raw events of a device we grab come to us through the grab, not the root selection.
    const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_MOTION;
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_input_xi_grab_device_reply_t> reply(xcb_input_xi_grab_device_reply(
        c,
        xcb_input_xi_grab_device(c, connection_.root(), XCB_CURRENT_TIME, XCB_NONE, id,
                                 XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                 XCB_INPUT_GRAB_OWNER_NO_OWNER, 1, &mask),
        &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    // Refused (another client holds the device): the gesture's events pass through.
    if (reply && !error && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        // Set only once the server has granted the grab, so ungrab() never releases one the tap
        // does not hold.
        grabbed_ = id;
    }
}

void X11ScrollTap::ungrab() {
    if (!grabbed_) {
        return;
    }
    const std::uint16_t id = *grabbed_;
    // Cleared first, so the tap counts the device as free whatever the server answers.
    grabbed_.reset();
    if (!connection_.broken()) {
        // Waits for the server, so the device can be grabbed by others when this returns. The
        // error code is ignored on purpose, as the device may be gone.
        x11::errorCodeOf(connection_.get(), xcb_input_xi_ungrab_device_checked(
                                                connection_.get(), XCB_CURRENT_TIME, id));
    }
}

// Raw events carry no modifier state, so the server is asked, at the price of a round trip. On
// failure the answer is 0, which reads as no key held.
std::uint16_t X11ScrollTap::modifiers() {
    xcb_connection_t* c = connection_.get();
    xcb_generic_error_t* rawError = nullptr;
    XcbReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.root()), &rawError));
    XcbReply<xcb_generic_error_t> error(rawError);
    return reply && !error ? reply->mask : 0;
}

// Passes a failure on as it is; a tap comes back as its base type, not yet attached, which is left
// to the caller.
Result<std::shared_ptr<ScrollTap>, TapFailure> X11GestureInput::createTap(TapCallback callback,
                                                                          std::uint64_t key) {
    auto tap = X11ScrollTap::create(display_, callback, key);
    if (!tap) {
        return Failure{tap.error()};
    }
    return std::shared_ptr<ScrollTap>(std::move(tap).value());
}

}  // namespace vormelo
