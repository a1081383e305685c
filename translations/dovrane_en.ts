<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>QFileDialog</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>dovrane::AnalysisWindow</name>
    <message>
        <source>クリア率</source>
        <translation>Clear rate</translation>
    </message>
    <message>
        <source>クリア時間（中央値）</source>
        <translation>Clear time (median)</translation>
    </message>
    <message>
        <source>クリア時間（10–90 %）</source>
        <translation>Clear time (10–90 %)</translation>
    </message>
    <message>
        <source>失ったボール（1 分あたり）</source>
        <translation>Balls lost (per minute)</translation>
    </message>
    <message>
        <source>最後の 1 割にかかった時間</source>
        <translation>Time on the last tenth</translation>
    </message>
    <message>
        <source>ゲーム数</source>
        <translation>Games</translation>
    </message>
    <message>
        <source>ゲームオーバー／時間切れ</source>
        <translation>Game over / out of time</translation>
    </message>
    <message>
        <source>クリアした回の中央値</source>
        <translation>Median of the clears</translation>
    </message>
    <message>
        <source>%1: ボール %2 px/s、加速 %3 %（上限 %4 倍）、パドル %5 px、ボールの数 %6</source>
        <translation>%1: ball %2 px/s, speed-up %3 % (up to %4×), paddle %5 px, balls %6</translation>
    </message>
    <message>
        <source>dovrane-set.json の規則</source>
        <translation>Rules of dovrane-set.json</translation>
    </message>
    <message>
        <source>試遊の設定</source>
        <translation>Play settings</translation>
    </message>
    <message>
        <source>無制限</source>
        <translation>unlimited</translation>
    </message>
    <message>
        <source>早く落ちる</source>
        <translation>Falls early</translation>
    </message>
    <message>
        <source>最後まで残る</source>
        <translation>Stays to the end</translation>
    </message>
    <message>
        <source>難易度の分析</source>
        <translation>Difficulty Analysis</translation>
    </message>
    <message>
        <source>ランダムも表示する</source>
        <translation>Show random too</translation>
    </message>
    <message>
        <source>ヒートマップ</source>
        <translation>Heat map</translation>
    </message>
    <message>
        <source>クリア時間の分布
（クリアした回）</source>
        <translation>Clear times
(games cleared)</translation>
    </message>
    <message>
        <source>記録から推定：試遊であと %1 分プレイすると表示されます</source>
        <translation>Fitted to your play: shown after %1 more minutes of play</translation>
    </message>
    <message>
        <source>ブロックがありません</source>
        <translation>No bricks</translation>
    </message>
</context>
<context>
    <name>dovrane::CommandLine</name>
    <message>
        <source>使い方は dovrane --help で表示されます。</source>
        <translation>Run dovrane --help for usage.</translation>
    </message>
    <message>
        <source>ブロック崩しのステージを作るエディター</source>
        <translation>An editor for the stages of a brick-breaking game</translation>
    </message>
    <message>
        <source>この説明を表示して終了する。</source>
        <translation>Show this help and exit.</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>file</translation>
    </message>
    <message>
        <source>起動したあとに開くステージファイル</source>
        <translation>The stage file to open at start</translation>
    </message>
    <message>
        <source>[ファイル]</source>
        <translation>[file]</translation>
    </message>
    <message>
        <source>開けるファイルは一つだけです。</source>
        <translation>Only one file can be opened.</translation>
    </message>
</context>
<context>
    <name>dovrane::Dovrane</name>
    <message>
        <source>マウス左クリックでブロック配置&#x3000;マウス右クリックでブロック消去</source>
        <translation>Left click: place a brick   Right click: erase it</translation>
    </message>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;N)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>最近使ったファイル(&amp;R)</source>
        <translation>&amp;Recent Files</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>グリッド(&amp;W)</source>
        <translation>Gri&amp;d</translation>
    </message>
    <message>
        <source>硬さを表示(&amp;H)</source>
        <translation>Show &amp;Hardness</translation>
    </message>
    <message>
        <source>拡大(&amp;Z)</source>
        <translation>Zoom &amp;In</translation>
    </message>
    <message>
        <source>縮小(&amp;O)</source>
        <translation>Zoom &amp;Out</translation>
    </message>
    <message>
        <source>等倍(&amp;1)</source>
        <translation>&amp;Actual Size</translation>
    </message>
    <message>
        <source>試遊(&amp;P)</source>
        <translation>&amp;Play</translation>
    </message>
    <message>
        <source>試遊の設定(&amp;S)...</source>
        <translation>Play &amp;Settings...</translation>
    </message>
    <message>
        <source>難易度を分析(&amp;A)</source>
        <translation>Analyze Diffi&amp;culty</translation>
    </message>
    <message>
        <source>ヒートマップ(&amp;T)</source>
        <translation>Heat &amp;Map</translation>
    </message>
    <message>
        <source>ステージ一覧(&amp;L)</source>
        <translation>Stage &amp;List</translation>
    </message>
    <message>
        <source>次のステージ(&amp;N)</source>
        <translation>&amp;Next Stage</translation>
    </message>
    <message>
        <source>前のステージ(&amp;B)</source>
        <translation>Pre&amp;vious Stage</translation>
    </message>
    <message>
        <source>編集(&amp;D)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>色の設定(&amp;C)</source>
        <translation>Color Pa&amp;lette</translation>
    </message>
    <message>
        <source>全消去(&amp;M)</source>
        <translation>Clear &amp;All</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>やり直し(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>コピー(&amp;Y)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>削除(&amp;E)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>左右反転(&amp;H)</source>
        <translation>Flip &amp;Horizontally</translation>
    </message>
    <message>
        <source>上下反転(&amp;V)</source>
        <translation>Flip &amp;Vertically</translation>
    </message>
    <message>
        <source>ツール(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>ペン(&amp;P)</source>
        <translation>&amp;Pen</translation>
    </message>
    <message>
        <source>直線(&amp;L)</source>
        <translation>&amp;Line</translation>
    </message>
    <message>
        <source>四角形(&amp;R)</source>
        <translation>&amp;Rectangle</translation>
    </message>
    <message>
        <source>四角形の枠(&amp;O)</source>
        <translation>Rectangle &amp;Outline</translation>
    </message>
    <message>
        <source>塗りつぶし(&amp;F)</source>
        <translation>&amp;Fill</translation>
    </message>
    <message>
        <source>範囲選択(&amp;S)</source>
        <translation>&amp;Select</translation>
    </message>
    <message>
        <source>スポイト(&amp;I)</source>
        <translation>&amp;Eyedropper</translation>
    </message>
    <message>
        <source>左右対称(&amp;M)</source>
        <translation>&amp;Mirror</translation>
    </message>
    <message>
        <source>元に戻す: %1</source>
        <translation>Undo: %1</translation>
    </message>
    <message>
        <source>やり直し: %1</source>
        <translation>Redo: %1</translation>
    </message>
    <message>
        <source>言語 (Language)(&amp;G)</source>
        <translation>Lan&amp;guage</translation>
    </message>
    <message>
        <source>切り取り</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>貼り付けるデータが大きすぎます。</source>
        <translation>The data to paste is too large.</translation>
    </message>
    <message>
        <source>貼り付けられるブロックがありません。</source>
        <translation>There are no bricks to paste.</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>左右反転</source>
        <translation>Flip horizontally</translation>
    </message>
    <message>
        <source>上下反転</source>
        <translation>Flip vertically</translation>
    </message>
    <message>
        <source>データファイル(*.DAT)|*.DAT</source>
        <translation>Stage files (*.DAT)|*.DAT</translation>
    </message>
    <message>
        <source>そのあと、ファイルは別に保存されています（%1 の時点）。</source>
        <translation>The file has been saved again since (as of %1). </translation>
    </message>
    <message>
        <source>復元しますか？</source>
        <translation>Restore them?</translation>
    </message>
    <message>
        <source>ファイルを開く</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>ファイルを保存</source>
        <translation>Save File</translation>
    </message>
    <message>
        <source>ファイル「%1」を読み込めませんでした。</source>
        <translation>The file “%1” could not be read.</translation>
    </message>
    <message>
        <source>「%1」はステージのファイルではありません。</source>
        <translation>“%1” is not a stage file.</translation>
    </message>
    <message>
        <source>このファイルにはステージとして読めない部分があります（%1 行目）。保存すると、その部分は失われます。</source>
        <translation>Part of this file cannot be read as a stage (line %1). Saving will lose that part.</translation>
    </message>
    <message>
        <source>「%1」は復元したコピーより新しくなっています。上書きすると、その変更は失われます。</source>
        <translation>“%1” is newer than the restored copy. Overwriting it will lose those changes.</translation>
    </message>
    <message>
        <source>「%1」を上書きすると、読めなかった部分は失われます。</source>
        <translation>Overwriting “%1” will lose the part that could not be read.</translation>
    </message>
    <message>
        <source>ファイル「%1」を保存できませんでした。</source>
        <translation>The file “%1” could not be saved.</translation>
    </message>
    <message>
        <source>「%1」は保存しましたが、置き換える前の版をバックアップできませんでした（%2）。</source>
        <translation>“%1” was saved, but the version it replaced could not be backed up (%2).</translation>
    </message>
    <message>
        <source>「%1」は保存しましたが、置き換える前の版は %2 MB を超えるため、バックアップしていません。</source>
        <translation>“%1” was saved; the version it replaced is over %2 MB and was not backed up.</translation>
    </message>
    <message>
        <source>「%1」には保存されていない変更があります（%2 の時点）。</source>
        <translation>“%1” has unsaved changes (as of %2). </translation>
    </message>
    <message>
        <source>復元(&amp;R)</source>
        <translation>&amp;Restore</translation>
    </message>
    <message>
        <source>ファイルを開く(&amp;O)</source>
        <translation>&amp;Open File</translation>
    </message>
    <message>
        <source>無題</source>
        <translation>Untitled</translation>
    </message>
    <message>
        <source>「%1」の変更は保存されておらず、復元用のコピーもありません。保存しますか？</source>
        <translation>The changes to “%1” are not saved, and there is no recovery copy of them. Save them?</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>保存しないで閉じる(&amp;D)</source>
        <translation>Close &amp;Without Saving</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>履歴を消去(&amp;C)</source>
        <translation>&amp;Clear History</translation>
    </message>
    <message>
        <source>「%1」が見つからないため、一覧から外しました。</source>
        <translation>“%1” was not found and has been taken off the list.</translation>
    </message>
    <message>
        <source>前回保存されなかった変更があります（%1、%2 の時点）。</source>
        <translation>There are changes that were not saved last time (%1, as of %2). </translation>
    </message>
    <message>
        <source>破棄(&amp;D)</source>
        <translation>&amp;Discard</translation>
    </message>
    <message>
        <source>「%1」は他のプログラムで変更されました。読み込み直しますか？</source>
        <translation>“%1” was changed by another program. Reload it?</translation>
    </message>
    <message>
        <source>読み込み直す(&amp;R)</source>
        <translation>&amp;Reload</translation>
    </message>
    <message>
        <source>そのまま(&amp;K)</source>
        <translation>&amp;Keep mine</translation>
    </message>
    <message>
        <source>読み込み直し</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>「%1」は他のプログラムで変更されています。上書きすると、その変更は失われます。</source>
        <translation>“%1” has been changed by another program. Overwriting it will lose those changes.</translation>
    </message>
</context>
<context>
    <name>dovrane::Messages</name>
    <message>
        <source>上書き保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>dovrane::OptionDialog1</name>
    <message>
        <source>色の追加</source>
        <translation>Custom...</translation>
    </message>
    <message>
        <source>close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>ブロックの硬さ</source>
        <translation>Hardness</translation>
    </message>
    <message>
        <source>描画色を選択</source>
        <translation>Choose the Brush Color</translation>
    </message>
</context>
<context>
    <name>dovrane::PlaySettingsDialog</name>
    <message>
        <source>試遊の設定</source>
        <translation>Play Settings</translation>
    </message>
    <message>
        <source>かんたん</source>
        <translation>Easy</translation>
    </message>
    <message>
        <source>ふつう</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>むずかしい</source>
        <translation>Hard</translation>
    </message>
    <message>
        <source>カスタム</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source> px/秒</source>
        <translation> px/s</translation>
    </message>
    <message>
        <source> 倍</source>
        <translation>×</translation>
    </message>
    <message>
        <source>無制限</source>
        <translation>Unlimited</translation>
    </message>
    <message>
        <source>難易度(&amp;D):</source>
        <translation>&amp;Difficulty:</translation>
    </message>
    <message>
        <source>ボールの速さ(&amp;B):</source>
        <translation>&amp;Ball speed:</translation>
    </message>
    <message>
        <source>パドルに当たるごとの加速(&amp;U):</source>
        <translation>Speed-&amp;up per paddle hit:</translation>
    </message>
    <message>
        <source>加速の上限(&amp;L):</source>
        <translation>Speed-up &amp;limit:</translation>
    </message>
    <message>
        <source>パドルの幅(&amp;W):</source>
        <translation>Paddle &amp;width:</translation>
    </message>
    <message>
        <source>ボールの数(&amp;N):</source>
        <translation>&amp;Number of balls:</translation>
    </message>
    <message>
        <source>変更は次の試遊（F5 や R でのやり直し）から使われます。</source>
        <translation>Changes apply from the next play (F5, or R to start again).</translation>
    </message>
    <message>
        <source>プレイを記録する</source>
        <translation>Record my play</translation>
    </message>
    <message>
        <source>記録を消去...</source>
        <translation>Clear Recordings...</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>記録したプレイ（%1 件、%2 分）をすべて消去しますか？</source>
        <translation>Delete all recorded play (%1 games, %2 minutes)?</translation>
    </message>
    <message>
        <source>消去(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
</context>
<context>
    <name>dovrane::PlayWindow</name>
    <message>
        <source>クリア！ 時間 %1&#x3000;ヒット %2&#x3000;ミス %3</source>
        <translation>Cleared! Time %1  Hits %2  Misses %3</translation>
    </message>
    <message>
        <source>ゲームオーバー 時間 %1&#x3000;ヒット %2&#x3000;残り %3</source>
        <translation>Game over  Time %1  Hits %2  Left %3</translation>
    </message>
    <message>
        <source>残り %1&#x3000;ヒット %2&#x3000;時間 %3&#x3000;ミス %4</source>
        <translation>Left %1  Hits %2  Time %3  Misses %4</translation>
    </message>
    <message>
        <source>&#x3000;残りボール %1</source>
        <translation>  Balls %1</translation>
    </message>
    <message>
        <source>&#x3000;%1倍速</source>
        <translation>  ×%1 speed</translation>
    </message>
    <message>
        <source>R かクリックでもう一度&#x3000;Esc 閉じる</source>
        <translation>R or click: play again   Esc: close</translation>
    </message>
    <message>
        <source>一時停止中&#x3000;</source>
        <translation>Paused   </translation>
    </message>
    <message>
        <source>自動プレイ中&#x3000;</source>
        <translation>Auto play   </translation>
    </message>
    <message>
        <source>スペースで発射&#x3000;</source>
        <translation>Space: launch   </translation>
    </message>
    <message>
        <source>P 一時停止&#x3000;A 自動&#x3000;R やり直し&#x3000;Esc 閉じる</source>
        <translation>P: pause   A: auto   R: restart   Esc: close</translation>
    </message>
    <message>
        <source>ゲームオーバー</source>
        <translation>GAME OVER</translation>
    </message>
    <message>
        <source>試遊</source>
        <translation>Play</translation>
    </message>
    <message>
        <source> - 自動プレイ：</source>
        <translation> - Auto play: </translation>
    </message>
    <message>
        <source> - 早送り ×%1</source>
        <translation> - Fast forward ×%1</translation>
    </message>
</context>
<context>
    <name>dovrane::Players</name>
    <message>
        <source>上級者</source>
        <translation>Expert</translation>
    </message>
    <message>
        <source>初心者</source>
        <translation>Casual</translation>
    </message>
    <message>
        <source>ランダム</source>
        <translation>Random</translation>
    </message>
    <message>
        <source>記録から推定</source>
        <translation>Fitted to you</translation>
    </message>
</context>
<context>
    <name>dovrane::Recovery</name>
    <message>
        <source>復元用のコピーを書き込めません（%1）。保存するまで、変更は失われるおそれがあります。</source>
        <translation>The recovery copy cannot be written (%1). Until you save, your changes may be lost.</translation>
    </message>
    <message>
        <source>復元用のコピーのフォルダーが安全ではないため、コピーを読み込みません（%1）。</source>
        <translation>The folder of the recovery copies is not safe, so no copy is read from it (%1).</translation>
    </message>
</context>
<context>
    <name>dovrane::SetCurve</name>
    <message>
        <source> 中央値（10–90 %）</source>
        <translation> median (10–90 %)</translation>
    </message>
</context>
<context>
    <name>dovrane::SetListModel</name>
    <message>
        <source> 以上</source>
        <translation> or more</translation>
    </message>
    <message>
        <source> 以下</source>
        <translation> or less</translation>
    </message>
    <message>
        <source>制限なし</source>
        <translation>no limit</translation>
    </message>
    <message>
        <source>%1の中央値 %2 が目標 %3 を外れています</source>
        <translation>%1: median %2 misses the target %3</translation>
    </message>
    <message>
        <source>%1のクリア率 %2 が目標 %3 を外れています</source>
        <translation>%1: clear rate %2 misses the target %3</translation>
    </message>
    <message>
        <source>中央値 %1 が前の %2（%3）より短すぎます（%4 以上）</source>
        <translation>Median %1 is too short after %2 (%3): at least %4</translation>
    </message>
    <message>
        <source>ステージ</source>
        <translation>Stage</translation>
    </message>
    <message>
        <source> クリア率</source>
        <translation> clear rate</translation>
    </message>
    <message>
        <source> 中央値</source>
        <translation> median</translation>
    </message>
    <message>
        <source>目標</source>
        <translation>Targets</translation>
    </message>
    <message>
        <source>注意</source>
        <translation>Marks</translation>
    </message>
    <message>
        <source>（ファイルがありません）</source>
        <translation> (no file)</translation>
    </message>
    <message>
        <source>読めません</source>
        <translation>unreadable</translation>
    </message>
    <message>
        <source>・</source>
        <translation>, </translation>
    </message>
    <message>
        <source>✕ 目標</source>
        <translation>✕ target</translation>
    </message>
    <message>
        <source>✕ 上昇</source>
        <translation>✕ rising</translation>
    </message>
</context>
<context>
    <name>dovrane::SetRulesNote</name>
    <message>
        <source>このフォルダーの dovrane-set.json に誤りがあるため、自分の設定で遊びます。
%1</source>
        <translation>The dovrane-set.json of this folder has an error, so your own settings are played.
%1</translation>
    </message>
    <message>
        <source>このフォルダーの dovrane-set.json の規則で遊びます。</source>
        <translation>Played by the rules of this folder’s dovrane-set.json.</translation>
    </message>
    <message>
        <source>自分の設定を使う</source>
        <translation>Use my own settings</translation>
    </message>
</context>
<context>
    <name>dovrane::SetWindow</name>
    <message>
        <source>並び順を %1 に書き込めませんでした。

%2</source>
        <translation>The order could not be written to %1.

%2</translation>
    </message>
    <message>
        <source>ステージ一覧</source>
        <translation>Stage List</translation>
    </message>
    <message>
        <source>フォルダーを選ぶ...</source>
        <translation>Choose Folder...</translation>
    </message>
    <message>
        <source>フォルダーを選ぶ</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>このステージにはまだファイルがありません。一覧にするフォルダーを選んでください。</source>
        <translation>This stage has no file yet. Choose the folder to list.</translation>
    </message>
    <message>
        <source>%1（%2 ステージ）</source>
        <translation>%1 (%2 stages)</translation>
    </message>
    <message>
        <source>
%1 に誤りがあるため、名前の順に並べています：%2</source>
        <translation>
%1 has an error, so the stages are in name order: %2</translation>
    </message>
</context>
<context>
    <name>dovrane::StageDocument</name>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>復元</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>全消去</source>
        <translation>Clear All</translation>
    </message>
</context>
<context>
    <name>dovrane::StateFiles</name>
    <message>
        <source>「%1」はフォルダーではありません</source>
        <translation>“%1” is not a folder</translation>
    </message>
    <message>
        <source>「%1」の所有者は別のユーザーです</source>
        <translation>“%1” belongs to another user</translation>
    </message>
    <message>
        <source>「%1」には他のユーザーも書き込めます</source>
        <translation>Other users can write to “%1”</translation>
    </message>
    <message>
        <source>「%1」: %2</source>
        <translation>“%1”: %2</translation>
    </message>
</context>
<context>
    <name>dovrane::Tool</name>
    <message>
        <source>ブロックの編集</source>
        <translation>Edit bricks</translation>
    </message>
    <message>
        <source>移動</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>範囲選択</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>貼り付け</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>直線</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>四角形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>四角形の枠</source>
        <translation>Rectangle outline</translation>
    </message>
    <message>
        <source>塗りつぶし</source>
        <translation>Fill</translation>
    </message>
    <message>
        <source>スポイト</source>
        <translation>Eyedropper</translation>
    </message>
</context>
<context>
    <name>dovrane::Workspace</name>
    <message>
        <source>&#x3000;列 %1&#x3000;行 %2</source>
        <translation>   column %1, row %2</translation>
    </message>
    <message>
        <source>硬さ %1&#x3000;色 %2&#x3000;位置 (%3, %4)%5&#x3000;大きさ %6×%7</source>
        <translation>Hardness %1   Color %2   Position (%3, %4)%5   Size %6×%7</translation>
    </message>
</context>
</TS>
