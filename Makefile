# The two set-up commands: `make play` and `make test`. Both install what is missing first:
# `make play` only what the game needs, and builds the game alone; `make test` everything, and
# builds every test and benchmark and the browser page as well. Besides them: `make web` (the browser page), `make install` (PREFIX, default
# /usr/local; DESTDIR to stage elsewhere) and `make deb` (the Debian package, in the build
# folder).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# The browser page: its emscripten build, and the folder to serve.
WEB_BUILD ?= build-emscripten
WEB ?= build-web
FONT ?= /usr/share/consolefonts/default8x16.psf.gz

.PHONY: play test deps game-deps configure game-configure game build web install deb server

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARNWICK_WEB_SITE=$(abspath $(WEB)) >/dev/null

# Everything the tests, the page and the package need; or only what the game builds with.
deps:
	@./tools/install-deps

game-deps:
	@./tools/install-deps --game

configure: deps
	@$(CONFIGURE)

game-configure: game-deps
	@$(CONFIGURE)

game: game-configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnwick

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: game
	@./$(BUILD)/tarnwick

# The world hall of fame's server, $(BUILD)/server/tarnwick-server (its libraries come with deps).
server: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnwick-server
	@echo "$(BUILD)/server/tarnwick-server: run it here to serve the world table and the page (make web)"

test: build web
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The game to $(PREFIX)/games (Debian's place for local games: /usr/local/games), the rest
# under $(PREFIX)/share; stripped, as a package's binary is. Install's folder modes go
# through the umask, hence umask 022. Builds what it installs (the game, its manual page,
# changelog and icons) and nothing else.
install: game-configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnwick tarnwick_install_files
	@umask 022 && DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian packages, by dpkg-buildpackage from a clean copy of the tree, with the tests
# (DEB_BUILD_OPTIONS=nocheck: without): tarnwick_VERSION_ARCH.deb, the world server's
# tarnwick-server_VERSION_ARCH.deb, their -dbgsym and the source package in $(BUILD).
deb: deps
	@JOBS=$(JOBS) ./tools/package-deb $(BUILD)

# The page's font and its icons are made from the PSF font by tools of the native build, then
# the core and the page are built with emscripten into $(WEB): index.html, tarnwick.js,
# tarnwick.wasm and the font, the manifest and icons that install it, and the service worker
# that keeps it for play without a server.
web: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnwick_web_font make_icon
	@mkdir -p $(WEB_BUILD)/icons
	@./$(BUILD)/frontends/web/tarnwick_web_font $(FONT) $(WEB_BUILD)/default8x16.glyphs
	@./$(BUILD)/packaging/make_icon $(FONT) $(WEB_BUILD)/icons 192 512
	@emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DTARNWICK_WEB_SITE=$(abspath $(WEB)) \
	  -DTARNWICK_WEB_GLYPHS=$(abspath $(WEB_BUILD))/default8x16.glyphs \
	  -DTARNWICK_WEB_ICONS=$(abspath $(WEB_BUILD))/icons >/dev/null
	@cmake --build $(WEB_BUILD) -j $(JOBS) --target tarnwick_web_site
	@echo "$(WEB)/: $$(du -cb $(addprefix $(WEB)/,index.html tarnwick.js tarnwick.wasm default8x16.glyphs) | tail -1 | cut -f1) bytes to play, $$(du -cb $(addprefix $(WEB)/,tarnwick.webmanifest tarnwick-192.png tarnwick-512.png service-worker.js) | tail -1 | cut -f1) to install; serve it with python3 -m http.server -d $(WEB)"
