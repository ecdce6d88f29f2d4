// SPDX-License-Identifier: GPL-3.0-or-later
// The listener and the HTTP sessions. Each accepted connection holds a
// slot of the limits (overall and by address) for as long as it is open,
// reads one request at a time, its header alone, into a buffer of bounded
// size and with a deadline, and writes each answer with a deadline. No
// request has a body here: one that says it has is refused before any of
// the body is read. A plain request is answered by pages.h, an upgrade to
// /r/CODE/ws from an allowed page goes to websocket.h, any other upgrade is
// refused. Accept errors (out of descriptors) back off instead of
// spinning.
//
// All of it runs on the listener's thread, with the Listener record
// (which has no rooms). An upgraded socket is let go by the
// listener's io_context and handed to the shard of its room (of the least
// loaded shard when the room is not there: it is told there is no room).
#include "server/listener.h"

#include <optional>

#include "server/limits.h"
#include "server/pages.h"
#include "server/registry.h"
#include "server/websocket.h"

namespace
{

constexpr auto requestTime = std::chrono::seconds(30);
constexpr auto acceptBackoff = std::chrono::milliseconds(100);
// A request's header at most; the session's buffer holds that and what may
// follow it in one read, never more.
constexpr size_t headerLargest = 8192;
constexpr size_t sessionBufferLargest = 2 * headerLargest;

struct HttpSession {
    HttpSession(Listener &owner, tcp::socket &&socket, ConnectionSlotPtr held, std::string from)
        : listener(owner), stream(std::move(socket)), slot(std::move(held)), peer(std::move(from))
    {
    }
    Listener &listener;
    beast::tcp_stream stream;
    beast::flat_buffer buffer{sessionBufferLargest};
    std::optional<http::request_parser<http::string_body>> parser;
    ConnectionSlotPtr slot;
    // Behind a proxy: the slot of the client the request is from, held
    // until the answer is written (for a WebSocket, for its life).
    ConnectionSlotPtr clientSlot;
    std::string peer;
};
using HttpSessionPtr = std::shared_ptr<HttpSession>;

void readRequest(const HttpSessionPtr &session);

void endSession(const HttpSessionPtr &session)
{
    ErrorCode ignored;
    session->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

// Writes the answer, then reads the next request or ends the session.
template <class Message>
void writeAnswer(const HttpSessionPtr &session, std::shared_ptr<Message> answer)
{
    session->stream.expires_after(requestTime);
    http::async_write(session->stream, *answer, [session, answer](ErrorCode error, size_t) {
        if (error) return;
        if (!answer->keep_alive()) return endSession(session);
        readRequest(session);
    });
}

// The client's address: the peer's, or behind a proxy the one the proxy
// added to X-Forwarded-For. The proxy adds its own field after any the
// client sent, so only the last field's last entry is the proxy's word.
std::string clientAddress(const Settings &settings, const Request &request, const std::string &peer)
{
    if (!fromProxy(settings, peer)) return peer;
    std::string_view last;
    bool named = false;
    for (auto [field, end] = request.equal_range("X-Forwarded-For"); field != end; ++field) {
        last = field->value();
        named = true;
    }
    if (!named) return peer;
    std::string address = forwardedAddress(last);
    return address.empty() ? peer : address;
}

// The upgrade goes on on the room's shard. The browser sends nothing past
// its request before the answer to it, so the session's buffer is left.
void handOver(const HttpSessionPtr &session, Request &&request, const std::string &code,
              const std::string &peer)
{
    Shard &shard = shardFor(*session->listener.registry, code);
    ErrorCode error;
    tcp::socket &socket = session->stream.socket();
    HandedSocket handed;
    handed.protocol = socket.local_endpoint(error).protocol();
    if (!error) handed.descriptor = socket.release(error);
    if (error) return;
    auto upgrade = std::make_shared<Request>(std::move(request));
    asio::post(shard.io, [&shard, handed, upgrade, code, slot = std::move(session->slot), peer] {
        startWebSocket(shard, handed, *upgrade, code, slot, peer);
    });
}

void handleRequest(const HttpSessionPtr &session)
{
    Request request = session->parser->release();
    Listener &listener = session->listener;
    const std::string peer = clientAddress(listener.settings, request, session->peer);
    std::string target(request.target());
    std::string code, rest;
    // A client behind a proxy is limited as it would be without one.
    if (peer != session->peer && fromProxy(listener.settings, session->peer)) {
        session->clientSlot = takeClientSlot(listener, peer);
        if (!session->clientSlot) {
            logRefusal(listener, "too many connections (429)", 0, peer);
            auto response = page(request, http::status::too_many_requests, "Refused",
                                 "Too many connections from one address.");
            response->keep_alive(false);
            return writeAnswer(session, response);
        }
    }
    if (websocket::is_upgrade(request)) {
        if (!hostAllowed(listener.settings, request) || !roomPath(target, code, rest) ||
            rest != "/ws" || !originAllowed(listener.settings, request)) {
            logRefusal(listener, "WebSocket from another page or host (403)", 0, peer);
            auto response =
                page(request, http::status::forbidden, "Refused", "Not from this page.");
            response->keep_alive(false);
            return writeAnswer(session, response);
        }
        session->stream.expires_never();
        session->slot->client = std::move(session->clientSlot);
        return handOver(session, std::move(request), code, peer);
    }
    Answer answer = answerRequest(listener, request, peer);
    if (answer.file) return writeAnswer(session, answer.file);
    if (answer.head) return writeAnswer(session, answer.head);
    writeAnswer(session, answer.text);
}

enum class Refusal { none, notARequest, headerTooLarge, hasABody };

// A request whose header was read is refused when it says it has a body
// (none is taken here) or when it is not plainly one request: a
// Transfer-Encoding that does not end in chunked leaves where the body
// ends unknown, and two Host fields name no one host.
Refusal refusalOf(const http::request_parser<http::string_body> &parser)
{
    const Request &request = parser.get();
    if (request.count(http::field::host) > 1) return Refusal::notARequest;
    if (request.count(http::field::transfer_encoding) > 0)
        return parser.chunked() ? Refusal::hasABody : Refusal::notARequest;
    if (parser.content_length().value_or(0) > 0) return Refusal::hasABody;
    return Refusal::none;
}

// A request refused: its header too large or not HTTP, or it has a body.
void refuseRequest(const HttpSessionPtr &session, Refusal why)
{
    Request request;
    request.version(11);
    std::shared_ptr<Response> response;
    if (why == Refusal::headerTooLarge)
        response = page(request, http::status::request_header_fields_too_large, "Refused",
                        "The request's header is too large.");
    else if (why == Refusal::hasABody)
        response = page(request, http::status::payload_too_large, "Refused",
                        "No request here has a body.");
    else
        response = page(request, http::status::bad_request, "Refused", "Not a request.");
    logRefusal(session->listener,
               "request refused (" + std::to_string(response->result_int()) + ")", 0,
               session->peer);
    response->keep_alive(false);
    writeAnswer(session, response);
}

void readRequest(const HttpSessionPtr &session)
{
    if (session->listener.stopping) return endSession(session);
    session->clientSlot.reset();
    session->parser.emplace();
    session->parser->header_limit(headerLargest);
    session->parser->body_limit(0);
    session->stream.expires_after(requestTime);
    http::async_read_header(
        session->stream, session->buffer, *session->parser, [session](ErrorCode error, size_t) {
            if (error == http::error::end_of_stream || error == asio::error::operation_aborted ||
                error == beast::error::timeout || error == asio::error::eof ||
                error == asio::error::connection_reset)
                return;
            if (error == http::error::header_limit || error == http::error::buffer_overflow)
                return refuseRequest(session, Refusal::headerTooLarge);
            if (error == http::error::body_limit) return refuseRequest(session, Refusal::hasABody);
            if (error) return refuseRequest(session, Refusal::notARequest);
            const Refusal why = refusalOf(*session->parser);
            if (why != Refusal::none || !session->parser->is_done())
                return refuseRequest(session, why == Refusal::none ? Refusal::hasABody : why);
            handleRequest(session);
        });
}

} // namespace

void acceptNext(Listener &listener, tcp::acceptor &acceptor)
{
    acceptor.async_accept([&listener, &acceptor](ErrorCode error, tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (error) {
            // Out of descriptors, most likely: wait a little for some to be
            // freed rather than try again at once.
            logRefusal(listener, "cannot accept: " + error.message(), 0, "");
            auto timer = std::make_shared<asio::steady_timer>(listener.io, acceptBackoff);
            timer->async_wait([&listener, &acceptor, timer](ErrorCode) {
                if (acceptor.is_open()) acceptNext(listener, acceptor);
            });
            return;
        }
        ErrorCode ignored;
        std::string peer = socket.remote_endpoint(ignored).address().to_string();
        ConnectionSlotPtr slot = takeConnectionSlot(listener, peer);
        if (!slot) {
            logRefusal(listener, "too many connections", 0, peer);
            socket.close(ignored);
        } else {
            auto session =
                std::make_shared<HttpSession>(listener, std::move(socket), std::move(slot), peer);
            readRequest(session);
        }
        acceptNext(listener, acceptor);
    });
}
