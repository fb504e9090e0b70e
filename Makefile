# The two set-up commands: `make play` and `make test`. Both install what is missing first;
# `make play` builds the game alone, `make test` every test and benchmark as well.
# Besides them: `make install` (PREFIX, default /usr/local; DESTDIR to stage elsewhere) and
# `make deb` (the Debian package, in the build folder).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: play test deps configure game build install deb

deps:
	@./tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

game: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarnwick

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: game
	@./$(BUILD)/tarnwick

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The game to $(PREFIX)/games (Debian's place for local games: /usr/local/games), the rest
# under $(PREFIX)/share; stripped, as a package's binary is. Install's folder modes go
# through the umask, hence umask 022.
install: build
	@umask 022 && DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# tarnwick_VERSION_ARCH.deb in $(BUILD).
deb: build
	@cd $(BUILD) && umask 022 && cpack -G DEB
