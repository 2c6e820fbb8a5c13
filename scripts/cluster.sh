#!/usr/bin/env bash
# A throw-away kestrix-server cluster on this machine: one PostgreSQL cluster (initdb in a
# temporary directory, loopback only), three stateless kestrix-server instances on loopback
# ports, and HAProxy in front of them, health-checked on /healthz and /readyz, sending a
# request that finds an instance dead to another one. Everything runs unprivileged (as
# root, as the system user "kestrix", made when missing: PostgreSQL refuses root) and
# lives in the cluster's directory.
#
#   scripts/cluster.sh up [--dir DIR] [--instances N] [--access-log]
#                                                        prints the HAProxy URL
#   scripts/cluster.sh down [--dir DIR]                  stops everything, removes DIR
#   scripts/cluster.sh kill N [--dir DIR]                kill -9 instance N (1-based)
#   scripts/cluster.sh start N [--dir DIR]               starts instance N again
#   scripts/cluster.sh status [--dir DIR]                url, instances, pids
#
# Without --dir, `up` makes a fresh directory under ${TMPDIR:-/tmp} and the other commands
# use the one the last `up` made. KESTRIX_SERVER names the kestrix-server binary (default:
# build/server/kestrix-server of this checkout), copied into DIR with the content file so
# the unprivileged user can run it wherever the checkout is; KESTRIX_SERVER_ARGS adds
# options to every instance. Each instance logs to DIR/instance-N.log (with --access-log,
# a line per request).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
last_file="${TMPDIR:-/tmp}/kestrix-cluster.last"
server_bin=${KESTRIX_SERVER:-$repo/build/server/kestrix-server}
run_user=kestrix
as_user=()

usage() {
  sed -n '9,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

die() { echo "cluster: $*" >&2; exit 1; }

# A loopback port nobody answers on, below the ephemeral range (32768 up) from which the
# instances' own connections to PostgreSQL take theirs.
free_port() {
  local port
  for _ in $(seq 1 100); do
    port=$((20000 + RANDOM % 12000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  die "no free port found"
}

# Waits up to $2 seconds until http://127.0.0.1:$1$3 answers 200.
wait_http() {
  local port=$1 limit=$2 path=${3:-/healthz} answer
  for _ in $(seq 1 $((limit * 10))); do
    answer=$({ exec 3<>"/dev/tcp/127.0.0.1/$port" &&
      printf 'GET %s HTTP/1.0\r\nHost: x\r\n\r\n' "$path" >&3 && head -n 1 <&3; } 2>/dev/null) || true
    [[ $answer == *" 200 "* ]] && return 0
    sleep 0.1
  done
  return 1
}

# As root, commands run as $run_user through setpriv, which execs the command itself: a
# recorded pid is the process's own, so kill -9 reaches it. They start in the cluster's
# folder: the caller's may be closed to that user (PostgreSQL's tools refuse to run then).
use_run_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  cd "$dir"
  as_user=(setpriv --reuid="$(id -u "$run_user")" --regid="$(id -g "$run_user")" --clear-groups --)
}

setup_user() {
  [ "$(id -u)" -eq 0 ] || return 0
  id -u "$run_user" >/dev/null 2>&1 || useradd --system --user-group --no-create-home "$run_user"
  chown "$run_user:" "$dir"
  use_run_user
}

pg_bin() {
  ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1
}

start_postgres() {
  local bin port
  bin=$(pg_bin)
  [ -n "$bin" ] || die "PostgreSQL is not installed (Debian package postgresql)"
  port=$(free_port)
  "${as_user[@]}" "$bin/initdb" -D "$dir/pg" -U kestrix --auth=trust >"$dir/initdb.log"
  "${as_user[@]}" "$bin/pg_ctl" -D "$dir/pg" -l "$dir/postgres.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c max_connections=300 -c shared_buffers=256MB" \
    start >/dev/null
  "${as_user[@]}" "$bin/createdb" -h 127.0.0.1 -p "$port" -U kestrix kestrix
  echo "$port" >"$dir/postgres.port"
}

database_url() {
  echo "postgresql://kestrix@127.0.0.1:$(cat "$dir/postgres.port")/kestrix"
}

# Starts instance $1 on the port kept for it (a new one the first time).
start_instance() {
  local n=$1 port
  [ -f "$dir/instance-$n.port" ] || free_port >"$dir/instance-$n.port"
  port=$(cat "$dir/instance-$n.port")
  if [ -f "$dir/instance-$n.pid" ] && kill -0 "$(cat "$dir/instance-$n.pid")" 2>/dev/null; then
    die "instance $n already runs (pid $(cat "$dir/instance-$n.pid"))"
  fi
  # shellcheck disable=SC2086,SC2046
  "${as_user[@]}" "$dir/bin/kestrix-server" --listen "127.0.0.1:$port" --db "$(database_url)" \
    --content "$dir/bin/static_data.json" $(cat "$dir/server-args") \
    >>"$dir/instance-$n.log" 2>&1 &
  echo $! >"$dir/instance-$n.pid"
  wait_http "$port" 30 /healthz || die "instance $n did not come up: $(tail -n 5 "$dir/instance-$n.log")"
}

write_haproxy_config() {
  local port=$1 count=$2
  {
    cat <<EOF
global
    maxconn 4000
    pidfile $dir/haproxy.pid
    # Saved profiles travel in the request line: room for large requests.
    tune.bufsize 262144
    tune.maxrewrite 1024

defaults
    mode http
    timeout connect 2s
    timeout client 90s
    timeout server 60s
    timeout http-keep-alive 60s
    timeout check 3s
    option http-keep-alive
    # A request that finds its instance dead (refused, reset, no answer) goes to another
    # one; every save and receipt is safe to send twice (the server answers a repeated
    # save as the first time and records a receipt once).
    retries 3
    option redispatch 1
    retry-on conn-failure empty-response response-timeout

frontend players
    bind 127.0.0.1:$port
    default_backend instances

backend instances
    balance leastconn
    option httpchk
    http-check connect
    http-check send meth GET uri /healthz
    http-check expect status 200
    http-check connect
    http-check send meth GET uri /readyz
    http-check expect status 200
    default-server check inter 1s fastinter 250ms downinter 1s fall 2 rise 2 observe layer4 error-limit 1 on-error mark-down
EOF
    for n in $(seq 1 "$count"); do
      echo "    server instance-$n 127.0.0.1:$(cat "$dir/instance-$n.port")"
    done
  } >"$dir/haproxy.cfg"
}

start_haproxy() {
  command -v haproxy >/dev/null || die "HAProxy is not installed (Debian package haproxy)"
  local port
  port=$(free_port)
  write_haproxy_config "$port" "$(cat "$dir/instances")"
  "${as_user[@]}" haproxy -f "$dir/haproxy.cfg" -D -q
  wait_http "$port" 30 /readyz || die "HAProxy did not come up"
  echo "http://127.0.0.1:$port/" >"$dir/url"
}

cmd_up() {
  local count=3 quiet=--quiet
  while [ $# -gt 0 ]; do
    case $1 in
      --instances) count=$2; shift 2 ;;
      --access-log) quiet=""; shift ;;
      *) usage ;;
    esac
  done
  [[ $count =~ ^[1-9][0-9]?$ ]] || die "--instances is a number from 1 to 99"
  [ -x "$server_bin" ] || die "no kestrix-server at $server_bin (make build)"
  if [ -z "$dir" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrix-cluster-XXXXXX")
  else
    mkdir -p "$dir"
    [ -z "$(ls -A "$dir")" ] || die "$dir is not empty"
  fi
  echo "$dir" >"$last_file"
  chmod 755 "$dir"
  mkdir "$dir/bin"
  cp "$server_bin" "$dir/bin/kestrix-server"
  cp "$repo/content/static_data.json" "$dir/bin/"
  echo "$quiet ${KESTRIX_SERVER_ARGS:-}" >"$dir/server-args"
  setup_user
  trap 'echo "cluster: up failed; cleaning up" >&2; cmd_down >/dev/null 2>&1 || true' EXIT
  start_postgres
  echo "$count" >"$dir/instances"
  # One after the other: the first seeds the content and makes the receipt key.
  for n in $(seq 1 "$count"); do start_instance "$n"; done
  start_haproxy
  trap - EXIT
  echo "cluster: $dir" >&2
  cat "$dir/url"
}

stop_pid_file() {
  local file=$1 signal=${2:-TERM}
  [ -f "$file" ] || return 0
  local pid
  pid=$(cat "$file")
  kill -"$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  rm -f "$file"
}

cmd_down() {
  [ -n "$dir" ] && [ -d "$dir" ] || die "no cluster directory"
  [ -f "$dir/instances" ] || [ -f "$dir/postgres.port" ] || [ -f "$dir/haproxy.pid" ] ||
    die "$dir holds no cluster"
  stop_pid_file "$dir/haproxy.pid"
  for file in "$dir"/instance-*.pid; do stop_pid_file "$file" KILL; done
  if [ -d "$dir/pg" ]; then
    use_run_user
    "${as_user[@]}" "$(pg_bin)/pg_ctl" -D "$dir/pg" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  [ "$(cat "$last_file" 2>/dev/null)" != "$dir" ] || rm -f "$last_file"
  echo "cluster: stopped and removed $dir" >&2
}

instance_number() {
  [[ ${1:-} =~ ^[0-9]+$ ]] && [ -f "$dir/instance-$1.port" ] || die "no instance ${1:-}"
  echo "$1"
}

cmd_kill() {
  local n
  n=$(instance_number "${1:-}")
  stop_pid_file "$dir/instance-$n.pid" KILL
  echo "cluster: killed instance $n" >&2
}

cmd_start() {
  local n
  n=$(instance_number "${1:-}")
  use_run_user
  start_instance "$n"
  echo "cluster: instance $n runs again (pid $(cat "$dir/instance-$n.pid"))" >&2
}

cmd_status() {
  echo "url: $(cat "$dir/url")"
  echo "database: $(database_url)"
  for n in $(seq 1 "$(cat "$dir/instances")"); do
    local pid state
    pid=$(cat "$dir/instance-$n.pid" 2>/dev/null || echo "-")
    state=down
    [ "$pid" != "-" ] && kill -0 "$pid" 2>/dev/null && state=up
    echo "instance $n: 127.0.0.1:$(cat "$dir/instance-$n.port") pid $pid $state"
  done
}

[ $# -ge 1 ] || usage
command=$1
shift
dir=""
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --dir) dir=$2; shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if [ "$command" != up ] && [ -z "$dir" ]; then
  dir=$(cat "$last_file" 2>/dev/null || true)
  [ -n "$dir" ] || die "no cluster is up (give --dir)"
fi
case $command in
  up) cmd_up "${args[@]+"${args[@]}"}" ;;
  down) cmd_down ;;
  kill) cmd_kill "${args[@]+"${args[@]}"}" ;;
  start) cmd_start "${args[@]+"${args[@]}"}" ;;
  status) cmd_status ;;
  *) usage ;;
esac
